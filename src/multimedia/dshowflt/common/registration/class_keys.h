// The keys under HKEY_CLASSES_ROOT that give a class a readable name, such as "Vendor.Filter.1".
#pragma once

#include <windows.h>

// Returns a Windows error code, 0 on success.
LSTATUS RegisterClassKey(const char* keyName, REFCLSID classId);

HRESULT DeleteClassKey(const char* keyName);
