// GUIDs as text, and the names that the registry has for classes. Any thread may call.
#pragma once

#include <windows.h>

inline constexpr int kGuidTextSize = 39;  // With the braces and the NUL.

// Writes the text form into kGuidTextSize characters and returns its length.
int GuidToNarrowString(char* out, const GUID& guid);

// The two text forms of a GUID.
struct GuidText {
    explicit GuidText(const GUID& guid);

    wchar_t Wide[kGuidTextSize];
    char Narrow[kGuidTextSize];
};

// True for a null pointer too.
BOOL IsNullGuid(const GUID* guid);
BOOL IsEqualGuid(const GUID* first, const GUID* second);

// The name of a class, cut to `size` characters with the NUL; FALSE when it has none.
BOOL ReadClsidName(const wchar_t* clsid, wchar_t* out, int size);
BOOL GetClsidRegistryName(const GUID& clsid, char* out, int size);
// Null when the class has no name. The result outlasts the thread's next three calls.
const wchar_t* GetClsidNameW(const wchar_t* clsid);
