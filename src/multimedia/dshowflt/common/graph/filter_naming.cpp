/*
 * Finds a name to show for a filter, trying the one it gives itself, then the registry's name for
 * its class, then its name in the graph. The first that is found is written to the caller's buffer
 * as narrow text, and a general text stands in if there is none.
 */
#include "src/multimedia/dshowflt/common/graph/filter_naming.h"

#include <algorithm>

#include "src/multimedia/dshowflt/common/graph/object_info.h"
#include "src/multimedia/dshowflt/common/system/guids.h"
#include "src/multimedia/dshowflt/common/system/text.h"

namespace {

bool CopyFilterName(IBaseFilter& filter, std::span<char> out) {
    if (const UniqueBstr name = GetFilterOwnName(&filter)) {
        NarrowText(out, name.Get());
        return true;
    }
    CLSID clsid;
    if (SUCCEEDED(filter.GetClassID(&clsid)) &&
        GetClsidRegistryName(clsid, out.data(), out.size())) {
        return true;
    }
    const FilterInfo info(filter);
    // An empty name in the graph counts as none, which the first character tells.
    return info.Result == S_OK && *NarrowText(out, info.Name());
}

}  // namespace

UniqueBstr GetFilterOwnName(IUnknown* filter) {
    const auto naming = QueryAs<IFilterNaming>(filter, IID_IFilterNaming);
    BSTR name = nullptr;
    return UniqueBstr(naming && SUCCEEDED(naming->GetFilterName(&name)) ? name : nullptr);
}

BOOL GetFilterDisplayName(IBaseFilter* filter, char* out, int size) {
    // A null buffer or a negative size becomes an empty span.
    const std::span<char> text(out, out ? std::max(size, 0) : 0);
    if (filter && CopyFilterName(*filter, text)) return FALSE;
    FormatText(text, "ZEPH Multimedia Component");
    return TRUE;
}

HRESULT GetFilterDisplayNameOf(IUnknown* object, char* out, int size) {
    if (!object) return E_POINTER;
    ComPtr<IBaseFilter> filter;
    RETURN_IF_FAILED(object->QueryInterface(IID_IBaseFilter, filter.PutVoid()));
    // FALSE becomes S_OK and TRUE, being 1, becomes S_FALSE, so a general name still counts as
    // success.
    return GetFilterDisplayName(filter.Get(), out, size);
}
