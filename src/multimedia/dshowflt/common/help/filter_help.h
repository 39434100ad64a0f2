// Finds and shows the help of a filter. Call from the thread that owns the property frame.
#pragma once

#include <ocidl.h>

#include "src/multimedia/dshowflt/common/help/help_names.h"

enum HelpResult : int {
    kHelpShown = 0,
    kHelpNotFound = -1,
    kHelpNameTooLong = -2,
    kHelpNoPath = -3,  // Or no topic can be named.
};

// Tries the online page, then each folder of the registered help path, then the module's folder,
// and lists what it looked for in a message box if all fail. `filterName` is a buffer of MAX_PATH
// characters; a name whose help was written under another one is replaced by that.
HelpResult WINAPI ShowFilterHelp(char* filterName, HelpKind kind);

// The site is the build setting QVMJ2K_ONLINE_HELP. Without one no page is ever found.
HelpResult WINAPI OpenOnlineHelp(const char* filterName, HelpKind kind);

// Names the topic's page as the help file of a property page. The caller frees the text.
HRESULT MakeHelpFileName(PROPPAGEINFO* info, const char* filterName);

// Both refuse only a path too short to have an extension: what the viewer makes of it is not known.
HelpResult OpenHelpDocument(const char* path);
HelpResult ShowHtmlHelpFile(const char* path);

HINSTANCE CallShellExecuteA(HWND window, const char* verb, const char* file, const char* parameters,
                            const char* folder, int showCommand);
