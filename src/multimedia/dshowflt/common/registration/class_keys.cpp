#include "src/multimedia/dshowflt/common/registration/class_keys.h"

#include <cstring>

#include "src/multimedia/dshowflt/baseclasses/com/handles.h"
#include "src/multimedia/dshowflt/common/system/guids.h"
#include "src/multimedia/dshowflt/common/system/registry.h"
#include "src/multimedia/dshowflt/common/system/text.h"

LSTATUS RegisterClassKey(const char* keyName, REFCLSID classId) {
    // An empty name would stand for the root itself.
    if (!keyName || !*keyName) return ERROR_INVALID_PARAMETER;
    UniqueKey key;
    const LSTATUS status = RegCreateKeyExA(HKEY_CLASSES_ROOT, keyName, 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, key.Put(), nullptr);
    if (status != ERROR_SUCCESS) return status;

    char description[MAX_PATH];
    FormatText(description, "%.*s Class", static_cast<int>(std::strcspn(keyName, ".")), keyName);
    SetTextValue(key.Get(), nullptr, description);
    return RegSetValueW(key.Get(), L"CLSID", REG_SZ, GuidText(classId).Wide, 0);
}

HRESULT DeleteClassKey(const char* keyName) {
    return DeleteRegistryTree(HKEY_CLASSES_ROOT, keyName);
}
