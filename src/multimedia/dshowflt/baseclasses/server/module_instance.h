// The module that this code is linked into, and where its file is.
#pragma once

#include <windows.h>

// Set by DllEntryPoint before any other code of the module runs. Null stands for the program.
inline constinit HINSTANCE g_hInst = nullptr;

// Fails for a path that does not fit, where the platform would cut it.
inline HRESULT GetModulePath(HMODULE module, wchar_t (&path)[MAX_PATH]) {
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    if (length > 0 && length < MAX_PATH) return S_OK;
    const DWORD error = length == 0 ? GetLastError() : ERROR_INSUFFICIENT_BUFFER;
    return HRESULT_FROM_WIN32(error);
}
