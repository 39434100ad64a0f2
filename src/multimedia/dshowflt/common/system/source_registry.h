// The registry entries through which DirectShow finds the source filter for a media type or a file
// extension. The caller closes a key that is given out.
#pragma once

#include <windows.h>

HRESULT OpenMediaTypeKey(const GUID& majorType, const GUID& subtype, HKEY* key);

// An entry counts the modules that have registered it, and goes with the last of them.
HRESULT RegisterMediaTypeSource(const GUID& majorType, const GUID& subtype,
                                const CLSID& sourceFilter, HKEY* key);
HRESULT UnregisterMediaTypeSource(const GUID& majorType, const GUID& subtype);

// Sets "Source Filter" in a subkey of HKEY_CLASSES_ROOT.
BOOL SetSourceFilterValueW(const wchar_t* subkey, const CLSID& sourceFilter);

struct FileExtensionEntry {
    const char* Description;
    const char* MuiDescription;
    const char* TypesList;  // As the media player shows it: "*.abc".
    const char* Extension;  // With its dot.
};

// Also makes the extensions known to the media player and the shell. The result is the last
// entry's.
HRESULT RegisterFileExtensions(const FileExtensionEntry* entries, int count, const GUID& majorType,
                               const GUID& subtype, const CLSID& sourceFilter);
