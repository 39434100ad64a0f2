// What the platform's device enumerator shows a host of a filter category.
#pragma once

#include <dshow.h>

#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"

// The entry with this display name; empty if there is none.
inline ComPtr<IMoniker> FindByName(IEnumMoniker* entries, const wchar_t* name) {
    for (ComPtr<IMoniker> entry; entries && entries->Next(1, entry.Put(), nullptr) == S_OK;) {
        ComPtr<IPropertyBag> properties;
        VARIANT value{};
        entry->BindToStorage(nullptr, nullptr, IID_IPropertyBag, properties.PutVoid());
        const bool found = SUCCEEDED(properties->Read(L"FriendlyName", &value, nullptr)) &&
                           lstrcmpW(value.bstrVal, name) == 0;
        VariantClear(&value);
        if (found) return entry;
    }
    return nullptr;
}

inline ComPtr<IMoniker> FindInCategory(REFCLSID category, const wchar_t* name) {
    ComPtr<ICreateDevEnum> devices;
    ComPtr<IEnumMoniker> entries;
    CreateComObject(CLSID_SystemDeviceEnum, IID_ICreateDevEnum, devices);
    devices->CreateClassEnumerator(category, entries.Put(), 0);
    return FindByName(entries.Get(), name);
}
