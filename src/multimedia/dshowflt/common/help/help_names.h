// The names under which a filter's help is filed, and the text operations that they are made with.
//
// A destination may be the source itself. A result that does not fit is cut, and always terminated.
// Unless said otherwise the result is 0, or -1 for a null argument.
#pragma once

#include <windows.h>

#include <array>
#include <span>

enum HelpKind : int { kFilterHelp = 0, kTransformHelp = 1 };

// Holds the longest filter name that is accepted.
using HelpName = std::array<char, MAX_PATH + 1>;

bool FitsHelpName(const char* filterName);

// For "A Filter (2.0)" these are "AFilter2.0" and "A-Filter-2-0".
HelpName LocalTopicName(const char* filterName, HelpKind kind);
HelpName OnlinePageName(const char* filterName, HelpKind kind);

// The topic's page without a folder, or that of its user interface. Returns -1 for a name that is
// too long and -2 for a null one.
int MakeHelpTopicFile(const char* filterName, std::span<char> destination, BOOL userInterface);

int RemoveCharacter(const char* source, char character, std::span<char> destination);
int RemoveFileNameSpecials(const char* source, std::span<char> destination);
// Makes one blank of each " MF ".
int RemoveMfWord(const char* source, std::span<char> destination);
// Returns the position of the terminator.
char* ReplaceCharacter(char* text, char from, char to);

// A separator at the end of a list starts no further item.
int CountListItems(const char* list, char separator, int* count);
// Returns -1 for a negative index too, and -2 when the list has no such item.
int GetListItem(const char* list, int index, char separator, std::span<char> destination);
