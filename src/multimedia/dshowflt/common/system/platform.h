// What kind of Windows this is, and two chores of a thread that works with COM.
#pragma once

#include <windows.h>

inline constexpr UINT kPrivateMessage = WM_USER + 1000;

HRESULT IsServerInstallation(BOOL* isServer);

// 7 for Windows 10 and later, 6 for 8.1, 5 for 8, 4 for 7 and 1 for XP; otherwise 0.
int GetWindowsVersionClass();
int ClassifyWindowsVersion(const OSVERSIONINFOEXW& version);

HRESULT InitComMultithreaded();

// Dispatches the calling thread's queued kPrivateMessage messages, and no others.
void PumpPrivateMessages();
