#include "src/multimedia/dshowflt/common/system/guids.h"

#include <objbase.h>

#include "src/multimedia/dshowflt/common/system/buffer.h"
#include "src/multimedia/dshowflt/common/system/registry.h"
#include "src/multimedia/dshowflt/common/system/text.h"

GuidText::GuidText(const GUID& guid) {
    StringFromGUID2(guid, Wide, kGuidTextSize);
    FormatText(Narrow, "%S", Wide);
}

int GuidToNarrowString(char* out, const GUID& guid) {
    if (!out) return 0;
    return lstrlenA(FormatText({out, kGuidTextSize}, "%s", GuidText(guid).Narrow));
}

BOOL IsNullGuid(const GUID* guid) {
    return !guid || *guid == GUID{};
}

BOOL IsEqualGuid(const GUID* first, const GUID* second) {
    return first && second && *first == *second;
}

BOOL ReadClsidName(const wchar_t* clsid, wchar_t* out, int size) {
    if (!clsid || !*clsid || !out || size <= 0) return FALSE;
    char path[MAX_PATH];
    UniqueKey key;
    if (FAILED(OpenKey(HKEY_CLASSES_ROOT, FormatText(path, "CLSID\\%S", clsid), KEY_QUERY_VALUE,
                       key))) {
        return FALSE;
    }
    // RegGetValue terminates a text that was stored without its NUL.
    const auto read = [&](void* data, DWORD* bytes) {
        return RegGetValueW(key.Get(), nullptr, nullptr, RRF_RT_REG_SZ, nullptr, data, bytes) ==
               ERROR_SUCCESS;
    };
    DWORD bytes = 0;
    CBuffer name;
    if (!read(nullptr, &bytes) || FAILED(name.Assign(nullptr, bytes + sizeof(wchar_t))) ||
        !read(name.Data(), &bytes)) {
        return FALSE;
    }
    lstrcpynW(out, reinterpret_cast<const wchar_t*>(name.Data()), size);
    return *reinterpret_cast<const wchar_t*>(name.Data()) != L'\0';
}

const wchar_t* GetClsidNameW(const wchar_t* clsid) {
    thread_local TextRing<4, MAX_PATH, wchar_t> names;
    const std::span<wchar_t> name = names.Next();
    return ReadClsidName(clsid, name.data(), name.size()) ? name.data() : nullptr;
}

BOOL GetClsidRegistryName(const GUID& clsid, char* out, int size) {
    wchar_t name[MAX_PATH];
    if (!out || size <= 0 || !ReadClsidName(GuidText(clsid).Wide, name, MAX_PATH)) return FALSE;
    NarrowText({out, out + size}, name);
    return TRUE;
}
