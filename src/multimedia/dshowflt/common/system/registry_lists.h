// Lists of texts kept as the values of one open registry key. A numbered list has the REG_SZ values
// "0", "1", "2" and so on, without gaps. Two threads must not change one list at the same time.
#pragma once

#include <windows.h>

#include "src/multimedia/dshowflt/common/system/registry.h"

// Gives the number of the entry with this text or, with FALSE, the number at which the list ends.
BOOL FindNumberedValue(HKEY key, const char* text, int length, int* index);
// Appends the text unless the list has it.
HRESULT AddNumberedValue(HKEY key, const char* text);
// Removes the text, if the list has it, and closes the gap.
HRESULT RemoveNumberedValue(HKEY key, const char* text);

// Deletes every REG_SZ value whose data contains one of the texts or is contained in one.
HRESULT RemoveValuesContaining(HKEY key, const char* const* texts, int count);

// The name of a numbered value.
struct ValueNumber {
    explicit ValueNumber(int number);

    char Name[12];
};

// Goes through the values of a key, which stays the caller's.
class ValueWalk {
public:
    explicit ValueWalk(HKEY key);

    // False when there was no memory for the names, and so nothing will be visited.
    bool IsReady() const { return name_.Capacity() > 0; }
    bool Next();
    const char* Name() const { return name_.Text(); }
    const RegistryValue& Value() const { return value_; }
    void DeleteCurrent();

private:
    HKEY key_;
    DWORD nextIndex_ = 0;
    CBuffer name_;
    RegistryValue value_;
};
