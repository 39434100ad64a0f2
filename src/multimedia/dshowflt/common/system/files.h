// Small operations on files and their names. Any thread may call.
#pragma once

#include <windows.h>

// True for a folder too.
BOOL FileExists(const char* path);
BOOL FileExistsW(const wchar_t* path);

// Fails, and leaves the file alone, if it exists already.
HRESULT WriteNewFile(const char* path, const void* data, DWORD size);

// The local time of day between two texts, cut to MAX_PATH. The result outlasts the thread's next
// three calls.
const char* MakeTimeStampedName(const char* prefix, const char* suffix);
