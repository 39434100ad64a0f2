#include "src/multimedia/dshowflt/common/system/registry.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"

namespace {

constexpr DWORD kKeyNameSize = 256;

template <typename Value>
std::optional<Value> QueryFixed(HKEY key, const char* name) {
    Value value;
    DWORD size = sizeof value;
    const LSTATUS status =
        RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    if (status != ERROR_SUCCESS || size != sizeof value) return std::nullopt;
    return value;
}

template <typename Value>
Value ReadFixed(HKEY root, const char* subkey, const char* name, Value fallback) {
    UniqueKey key;
    if (FAILED(OpenKey(root, subkey, KEY_READ, key))) return fallback;
    return QueryFixed<Value>(key.Get(), name).value_or(fallback);
}

HRESULT SetValue(HKEY key, const char* name, DWORD type, const void* data, DWORD size) {
    return RegistryResult(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size));
}

template <typename Value>
bool WriteFixed(HKEY root, const char* subkey, const char* name, DWORD type, Value value) {
    UniqueKey key;
    return SUCCEEDED(CreateKey(root, subkey, KEY_WRITE, key)) &&
           SUCCEEDED(SetValue(key.Get(), name, type, &value, sizeof value));
}

HRESULT DeleteKey(HKEY parent, const wchar_t* name) {
    return RegistryResult(RegDeleteKeyW(parent, name));
}

// Wide throughout, since the name of a subkey need not exist in the ANSI code page.
HRESULT DeleteTree(HKEY parent, const wchar_t* name) {
    UniqueKey key;
    RETURN_IF_FAILED(RegistryResult(RegOpenKeyExW(parent, name, 0, KEY_ALL_ACCESS, key.Put())));
    wchar_t child[kKeyNameSize];
    while (RegEnumKeyW(key.Get(), 0, child, kKeyNameSize) == ERROR_SUCCESS) {
        RETURN_IF_FAILED(DeleteTree(key.Get(), child));
    }
    key.Reset();
    return DeleteKey(parent, name);
}

using Deletion = HRESULT (*)(HKEY parent, const wchar_t* name);

HRESULT DeleteNamed(Deletion deletion, HKEY parent, const wchar_t* name) {
    if (!name || !*name || std::wstring_view(name).ends_with(L'\\')) return E_INVALIDARG;
    return deletion(parent, name);
}

HRESULT DeleteNamed(Deletion deletion, HKEY parent, const char* name) {
    if (!name) return E_INVALIDARG;
    CBuffer narrow;
    UniqueBstr wide;
    RETURN_IF_FAILED(narrow.Assign(name, std::strlen(name)));
    RETURN_IF_FAILED(narrow.ToBSTR(wide.Put(), CP_THREAD_ACP));
    return DeleteNamed(deletion, parent, wide.Get());
}

}  // namespace

HRESULT OpenKey(HKEY root, const char* subkey, REGSAM access, UniqueKey& key) {
    if (!subkey) return E_POINTER;
    return RegistryResult(RegOpenKeyExA(root, subkey, 0, access, key.Put()));
}

HRESULT CreateKey(HKEY root, const char* subkey, REGSAM access, UniqueKey& key, bool* isNew) {
    if (!subkey) return E_POINTER;
    DWORD disposition = 0;
    const LSTATUS status = RegCreateKeyExA(root, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           access, nullptr, key.Put(), &disposition);
    if (isNew) *isNew = disposition == REG_CREATED_NEW_KEY;
    return RegistryResult(status);
}

HRESULT RegistryValue::Read(HKEY key, const char* name) {
    DWORD size = 0;
    RETURN_IF_FAILED(RegistryResult(RegQueryValueExA(key, name, nullptr, &Type, nullptr, &size)));
    // One zero more than the data stays beyond the length, for the sake of Text.
    RETURN_IF_FAILED(Bytes.Assign(nullptr, size + 1));
    RETURN_IF_FAILED(
        RegistryResult(RegQueryValueExA(key, name, nullptr, &Type, Bytes.Data(), &size)));
    return Bytes.Assign(Bytes.Data(), size);
}

HRESULT RegistryValue::Write(HKEY key, const char* name) const {
    return SetValue(key, name, Type, Bytes.Data(), Bytes.Length());
}

HRESULT SetTextValue(HKEY key, const char* name, const char* text) {
    return text ? SetValue(key, name, REG_SZ, text, std::strlen(text) + 1) : E_POINTER;
}

HRESULT SetDwordValue(HKEY key, const char* name, DWORD value) {
    return SetValue(key, name, REG_DWORD, &value, sizeof value);
}

DWORD RegQueryDword(HKEY key, const char* name, DWORD fallback) {
    return QueryFixed<DWORD>(key, name).value_or(fallback);
}

double RegQueryDouble(HKEY key, const char* name, double fallback) {
    return QueryFixed<double>(key, name).value_or(fallback);
}

DWORD RegReadDword(HKEY root, const char* subkey, const char* name, DWORD fallback) {
    return ReadFixed(root, subkey, name, fallback);
}

double RegReadDouble(HKEY root, const char* subkey, const char* name, double fallback) {
    return ReadFixed(root, subkey, name, fallback);
}

BOOL RegWriteDword(HKEY root, const char* subkey, const char* name, DWORD value) {
    return WriteFixed(root, subkey, name, REG_DWORD, value);
}

BOOL RegWriteDouble(HKEY root, const char* subkey, const char* name, double value) {
    return WriteFixed(root, subkey, name, REG_BINARY, value);
}

BOOL RegWriteStringW(HKEY root, const wchar_t* subkey, const wchar_t* name, const wchar_t* text) {
    if (!subkey || !text) return FALSE;
    const DWORD size = (lstrlenW(text) + 1) * sizeof(wchar_t);
    return RegSetKeyValueW(root, subkey, name, REG_SZ, text, size) == ERROR_SUCCESS;
}

DWORD ReadMigratedDword(HKEY key, const char* oldName, const char* newName, HKEY root,
                        const char* subkey, DWORD fallback) {
    const std::optional<DWORD> current = QueryFixed<DWORD>(key, newName);
    const std::optional<DWORD> former = QueryFixed<DWORD>(key, oldName);
    if (!former) return current.value_or(fallback);

    // The old name goes only once the setting is safe under the new one.
    UniqueKey writable;
    if (SUCCEEDED(OpenKey(root, subkey, KEY_SET_VALUE, writable)) &&
        (current || SUCCEEDED(SetDwordValue(writable.Get(), newName, *former)))) {
        RegDeleteValueA(writable.Get(), oldName);
    }
    return current.value_or(*former);
}

HRESULT DeleteVersionValues(const char* subkey) {
    UniqueKey key;
    RETURN_IF_FAILED(OpenKey(HKEY_CURRENT_USER, subkey, KEY_SET_VALUE, key));
    RegDeleteValueA(key.Get(), "Version");
    RegDeleteValueA(key.Get(), "VersionNumber");
    return S_OK;
}

HRESULT DeleteRegistryKey(HKEY parent, const char* name) {
    return DeleteNamed(DeleteKey, parent, name);
}

HRESULT DeleteRegistryTree(HKEY parent, const char* name) {
    return DeleteNamed(DeleteTree, parent, name);
}

HRESULT DeleteKeyTreeInBothHives(const char* name) {
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, name);
    return DeleteRegistryTree(HKEY_CURRENT_USER, name);
}

HRESULT DeleteClassesRootTreeW(const wchar_t* name) {
    return DeleteNamed(DeleteTree, HKEY_CLASSES_ROOT, name);
}
