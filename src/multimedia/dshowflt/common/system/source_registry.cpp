#include "src/multimedia/dshowflt/common/system/source_registry.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"
#include "src/multimedia/dshowflt/common/system/guids.h"
#include "src/multimedia/dshowflt/common/system/registry_lists.h"
#include "src/multimedia/dshowflt/common/system/text.h"

namespace {

constexpr char kUsageCount[] = "Usage Count";
constexpr char kSourceFilter[] = "Source Filter";
constexpr char kPlayerLists[] = "SOFTWARE\\Microsoft\\MediaPlayer\\Player\\Extensions";
constexpr char kPlayerExtensions[] = "SOFTWARE\\Microsoft\\Multimedia\\WMPlayer\\Extensions";
constexpr char kVideoThumbnailHandler[] = "{c5a40261-cd64-4ccf-84cb-c394da41d590}";
constexpr DWORD kPlayerRuntime = 7;
constexpr DWORD kPlayerPermissions = 15;
constexpr std::size_t kMaxExtensionLength = 255;  // That of a key's name.
constexpr std::size_t kPathSize = 2 * MAX_PATH;

struct MediaTypeKey {
    MediaTypeKey(const GUID& majorType, const GUID& subtype) {
        FormatText(Path, "Media Type\\%s\\%s", GuidText(majorType).Narrow,
                   GuidText(subtype).Narrow);
    }

    char Path[kPathSize];
};

HRESULT SetGuidValue(HKEY key, const char* name, const GUID& guid) {
    return SetTextValue(key, name, GuidText(guid).Narrow);
}

HRESULT OpenPlayerList(const char* list, UniqueKey& key) {
    char path[kPathSize];
    return OpenKey(HKEY_LOCAL_MACHINE, FormatText(path, "%s\\%s", kPlayerLists, list),
                   KEY_ALL_ACCESS, key);
}

void SetPlayerListValue(const char* list, int number, const char* text) {
    UniqueKey key;
    if (SUCCEEDED(OpenPlayerList(list, key))) {
        SetTextValue(key.Get(), ValueNumber(number).Name, text);
    }
}

void AddToPlayerLists(const FileExtensionEntry& entry) {
    UniqueKey types;
    if (FAILED(OpenPlayerList("Types", types))) return;
    // Values come in no particular order, so the last one need not have the highest number.
    ValueWalk walk(types.Get());
    long highest = 0;
    while (walk.Next()) {
        if (std::strstr(walk.Value().Text(), entry.Extension)) return;
        highest = std::max(highest, std::strtol(walk.Name(), nullptr, 10));
    }
    if (!walk.IsReady() || highest == LONG_MAX) return;
    SetPlayerListValue("Types", highest + 1, entry.TypesList);
    SetPlayerListValue("Descriptions", highest + 1, entry.Description);
    SetPlayerListValue("MUIDescriptions", highest + 1, entry.MuiDescription);
}

void PermitInPlayer(const char* extension) {
    UniqueKey extensions;
    if (FAILED(OpenKey(HKEY_LOCAL_MACHINE, kPlayerExtensions, KEY_WRITE, extensions))) return;
    RegWriteDword(extensions.Get(), extension, "Runtime", kPlayerRuntime);
    RegWriteDword(extensions.Get(), extension, "Permissions", kPlayerPermissions);
}

void SetThumbnailHandler(const char* extension) {
    char path[kPathSize];
    FormatText(path, "%s\\ShellEx\\{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1}", extension);
    UniqueKey key;
    if (FAILED(CreateKey(HKEY_CLASSES_ROOT, path, KEY_WRITE, key))) return;
    SetTextValue(key.Get(), nullptr, kVideoThumbnailHandler);
}

HRESULT RegisterExtension(const FileExtensionEntry& entry, const GUID& majorType,
                          const GUID& subtype, const CLSID& sourceFilter) {
    if (!entry.Extension || !*entry.Extension ||
        std::strlen(entry.Extension) > kMaxExtensionLength) {
        return E_INVALIDARG;
    }
    char path[kPathSize];
    FormatText(path, "Media Type\\Extensions\\%s", entry.Extension);
    UniqueKey key;
    RETURN_IF_FAILED(CreateKey(HKEY_CLASSES_ROOT, path, KEY_WRITE, key));
    RETURN_IF_FAILED(SetGuidValue(key.Get(), kSourceFilter, sourceFilter));
    RETURN_IF_FAILED(SetGuidValue(key.Get(), "Media Type", majorType));
    SetGuidValue(key.Get(), "Subtype", subtype);

    AddToPlayerLists(entry);
    PermitInPlayer(entry.Extension);
    SetThumbnailHandler(entry.Extension);
    return S_OK;
}

}  // namespace

HRESULT OpenMediaTypeKey(const GUID& majorType, const GUID& subtype, HKEY* key) {
    if (!key) return E_POINTER;
    UniqueKey opened;
    const HRESULT hr =
        OpenKey(HKEY_CLASSES_ROOT, MediaTypeKey(majorType, subtype).Path, KEY_ALL_ACCESS, opened);
    *key = SUCCEEDED(hr) ? opened.Detach() : nullptr;
    return hr;
}

HRESULT RegisterMediaTypeSource(const GUID& majorType, const GUID& subtype,
                                const CLSID& sourceFilter, HKEY* key) {
    if (!key) return E_POINTER;
    *key = nullptr;
    UniqueKey entry;
    bool isNew = false;
    RETURN_IF_FAILED(CreateKey(HKEY_CLASSES_ROOT, MediaTypeKey(majorType, subtype).Path,
                               KEY_ALL_ACCESS, entry, &isNew));
    const DWORD users = isNew ? 0 : RegQueryDword(entry.Get(), kUsageCount, 1);
    RETURN_IF_FAILED(SetDwordValue(entry.Get(), kUsageCount, users + 1));
    RETURN_IF_FAILED(SetGuidValue(entry.Get(), kSourceFilter, sourceFilter));
    *key = entry.Detach();
    return S_OK;
}

HRESULT UnregisterMediaTypeSource(const GUID& majorType, const GUID& subtype) {
    const MediaTypeKey entry(majorType, subtype);
    const DWORD users = RegReadDword(HKEY_CLASSES_ROOT, entry.Path, kUsageCount, 1);
    if (users <= 1) return DeleteRegistryTree(HKEY_CLASSES_ROOT, entry.Path);
    return RegWriteDword(HKEY_CLASSES_ROOT, entry.Path, kUsageCount, users - 1) ? S_OK : E_FAIL;
}

BOOL SetSourceFilterValueW(const wchar_t* subkey, const CLSID& sourceFilter) {
    return RegWriteStringW(HKEY_CLASSES_ROOT, subkey, L"Source Filter",
                           GuidText(sourceFilter).Wide);
}

HRESULT RegisterFileExtensions(const FileExtensionEntry* entries, int count, const GUID& majorType,
                               const GUID& subtype, const CLSID& sourceFilter) {
    if (!entries && count > 0) return E_POINTER;
    HRESULT hr = S_OK;
    for (int i = 0; i < count; ++i) {
        hr = RegisterExtension(entries[i], majorType, subtype, sourceFilter);
    }
    return hr;
}
