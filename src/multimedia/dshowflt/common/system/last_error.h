// The calling thread's last Windows error as an HRESULT.
#pragma once

#include <windows.h>

inline HRESULT HResultFromLastError() {
    const DWORD error = GetLastError();
    return HRESULT_FROM_WIN32(error);
}
