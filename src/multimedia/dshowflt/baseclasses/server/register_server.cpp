// AMovieDllRegisterServer2. It has a file of its own because it needs the module's factory table.
#include <shlwapi.h>
#include <strsafe.h>

#include <cwchar>

#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"
#include "src/multimedia/dshowflt/baseclasses/server/class_factory.h"
#include "src/multimedia/dshowflt/baseclasses/server/filter_setup.h"
#include "src/multimedia/dshowflt/baseclasses/server/module_instance.h"

namespace {

struct ClassKeyPath {
    explicit ClassKeyPath(const CFactoryTemplate& entry, const wchar_t* subkey = L"") {
        wchar_t id[std::size("{00000000-0000-0000-0000-000000000000}")];
        StringFromGUID2(*entry.ClassId, id, std::size(id));
        StringCchPrintfW(Text, MAX_PATH, L"CLSID\\%ls%ls", id, subkey);
    }
    wchar_t Text[MAX_PATH];
};

HRESULT SetText(const ClassKeyPath& key, const wchar_t* name, const wchar_t* text) {
    const LSTATUS status = SHSetValueW(HKEY_CLASSES_ROOT, key.Text, name, REG_SZ, text,
                                       (std::wcslen(text) + 1) * sizeof(wchar_t));
    return HRESULT_FROM_WIN32(status);
}

HRESULT RegisterServerKeys(const CFactoryTemplate& entry, const wchar_t* modulePath) {
    const ClassKeyPath server(entry, L"\\InprocServer32");
    RETURN_IF_FAILED(SetText(ClassKeyPath(entry), nullptr, entry.Name));
    RETURN_IF_FAILED(SetText(server, nullptr, modulePath));
    return SetText(server, L"ThreadingModel", L"Both");
}

HRESULT UnregisterServerKeys(const CFactoryTemplate& entry) {
    const LSTATUS status = SHDeleteKeyW(HKEY_CLASSES_ROOT, ClassKeyPath(entry).Text);
    return IgnoreNotFound(HRESULT_FROM_WIN32(status));
}

HRESULT UpdateFilter(IFilterMapper2& mapper, const AMOVIESETUP_FILTER& filter, bool registering) {
    const HRESULT removed = mapper.UnregisterFilter(nullptr, nullptr, *filter.ClassId);
    return registering ? RegisterWithMapper(mapper, filter, nullptr, nullptr) : removed;
}

HRESULT UpdateFilter(IFilterMapper& mapper, const AMOVIESETUP_FILTER& filter, bool registering) {
    const CLSID& id = *filter.ClassId;
    const HRESULT removed = mapper.UnregisterFilter(id);
    if (!registering) return removed;
    RETURN_IF_FAILED(mapper.RegisterFilter(id, filter.Name, filter.Merit));
    for (const AMOVIESETUP_PIN& pin : filter.Pins) {
        RETURN_IF_FAILED(mapper.RegisterPin(id, pin.strName, pin.bRendered, pin.bOutput, pin.bZero,
                                            pin.bMany, *pin.clsConnectsToFilter,
                                            pin.strConnectsToPin));
        for (const AMOVIESETUP_MEDIATYPE& type : std::span(pin.lpMediaType, pin.nMediaTypes)) {
            RETURN_IF_FAILED(
                mapper.RegisterPinType(id, pin.strName, *type.clsMajorType, *type.clsMinorType));
        }
    }
    return S_OK;
}

template <class Mapper>
HRESULT UpdateFilters(Mapper& mapper, bool registering) {
    for (const CFactoryTemplate& entry : FactoryTemplates()) {
        if (!entry.Setup) continue;
        RETURN_IF_FAILED(IgnoreNotFound(UpdateFilter(mapper, *entry.Setup, registering)));
    }
    return S_OK;
}

HRESULT UpdateFilterMapper(bool registering) {
    ComPtr<IFilterMapper2> mapper;
    if (SUCCEEDED(CreateComObject(CLSID_FilterMapper2, IID_IFilterMapper2, mapper))) {
        return UpdateFilters(*mapper, registering);
    }
    ComPtr<IFilterMapper> olderMapper;
    RETURN_IF_FAILED(CreateComObject(CLSID_FilterMapper, IID_IFilterMapper, olderMapper));
    return UpdateFilters(*olderMapper, registering);
}

}  // namespace

HRESULT AMovieDllRegisterServer2(BOOL registering) {
    wchar_t modulePath[MAX_PATH];
    RETURN_IF_FAILED(GetModulePath(g_hInst, modulePath));

    // The mapper keeps entries under the class keys, so these are the first in and the last out.
    if (registering) {
        for (const CFactoryTemplate& entry : FactoryTemplates()) {
            RETURN_IF_FAILED(RegisterServerKeys(entry, modulePath));
        }
    }
    {
        const ComScope com;
        const HRESULT hr = UpdateFilterMapper(registering);
        CoFreeUnusedLibraries();
        if (FAILED(hr) || registering) return hr;
    }
    for (const CFactoryTemplate& entry : FactoryTemplates()) {
        RETURN_IF_FAILED(UnregisterServerKeys(entry));
    }
    return S_OK;
}
