// Makes F1 show a filter's help anywhere in the property frame, by subclassing the page's parent.
// Call from the thread that owns the frame.
#pragma once

#include <windows.h>

#include "src/multimedia/dshowflt/common/help/help_names.h"

// A frame that is hooked already keeps the name that it has.
HRESULT InstallHelpHook(HWND page, const char* filterName, HelpKind kind);

// Leaves a frame without a hook alone. Returns 0.
int RemoveHelpHook(HWND page);

LRESULT CALLBACK HelpHookProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam);
