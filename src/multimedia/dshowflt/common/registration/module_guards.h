// The checks that keep one copy of a module from undoing the registration of another.
//
// Only a positive finding stops the module: whatever cannot be read counts as permission.
#pragma once

#include <windows.h>

// FALSE when a different file with a higher version is registered for the class.
BOOL WINAPI ShouldRegisterModule(HMODULE module, CLSID classId);

// FALSE when a different file is registered for the class, and that file exists.
BOOL WINAPI ShouldUnregisterModule(HMODULE module, CLSID classId);

inline BOOL CanUnregisterModule() {
    return TRUE;
}
