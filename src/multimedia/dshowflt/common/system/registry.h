// Registry keys and single values. A root is an open key or a predefined one, and stays the
// caller's. Any thread may call.
#pragma once

#include <windows.h>

#include "src/multimedia/dshowflt/baseclasses/com/handles.h"
#include "src/multimedia/dshowflt/common/system/buffer.h"

// HRESULT_FROM_WIN32 as a function, so that a call may stand as its argument.
inline HRESULT RegistryResult(LSTATUS status) {
    return HRESULT_FROM_WIN32(status);
}

HRESULT OpenKey(HKEY root, const char* subkey, REGSAM access, UniqueKey& key);
HRESULT CreateKey(HKEY root, const char* subkey, REGSAM access, UniqueKey& key,
                  bool* isNew = nullptr);

// A value of any type and size.
struct RegistryValue {
    HRESULT Read(HKEY key, const char* name);
    HRESULT Write(HKEY key, const char* name) const;
    // The data as a text, which ends with a NUL whether or not one was stored.
    const char* Text() const { return Bytes.Text(); }

    DWORD Type = REG_NONE;
    CBuffer Bytes;
};

HRESULT SetTextValue(HKEY key, const char* name, const char* text);
HRESULT SetDwordValue(HKEY key, const char* name, DWORD value);

// These give `fallback` unless the value exists and has exactly the size of the result.
DWORD RegQueryDword(HKEY key, const char* name, DWORD fallback);
double RegQueryDouble(HKEY key, const char* name, double fallback);
DWORD RegReadDword(HKEY root, const char* subkey, const char* name, DWORD fallback);
double RegReadDouble(HKEY root, const char* subkey, const char* name, double fallback);

// These create the subkey if need be.
BOOL RegWriteDword(HKEY root, const char* subkey, const char* name, DWORD value);
BOOL RegWriteDouble(HKEY root, const char* subkey, const char* name, double value);
BOOL RegWriteStringW(HKEY root, const wchar_t* subkey, const wchar_t* name, const wchar_t* text);

// Reads a setting of `key` that has been renamed, and leaves it under the new name alone. `root`
// and `subkey` name the same key, which is opened again for writing.
DWORD ReadMigratedDword(HKEY key, const char* oldName, const char* newName, HKEY root,
                        const char* subkey, DWORD fallback);

// Deletes "Version" and "VersionNumber" from a subkey of HKEY_CURRENT_USER.
HRESULT DeleteVersionValues(const char* subkey);

// A name that is empty, or ends in an empty step, would stand for the key above it: these refuse it
// with E_INVALIDARG.
HRESULT DeleteRegistryKey(HKEY parent, const char* name);
HRESULT DeleteRegistryTree(HKEY parent, const char* name);
// The machine's tree, then the user's; the result is that of the user's.
HRESULT DeleteKeyTreeInBothHives(const char* name);
HRESULT DeleteClassesRootTreeW(const wchar_t* name);
