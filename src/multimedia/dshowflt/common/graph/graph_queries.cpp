/*
 * Answers questions about pins, filters and graphs through their COM interfaces, keeping no state
 * between calls. Questions about a pin's filter go through PinInfo to the owner and compare its
 * class or name, and those about a graph walk its filters or look one up by name. The search for a
 * frame rate is shared by two functions that call each other, one stepping from a pin to its peer
 * or its filter, the other from a filter to its video inputs.
 */
#include "src/multimedia/dshowflt/common/graph/graph_queries.h"

#include <ocidl.h>
#include <servprov.h>

#include <algorithm>
#include <cwchar>

#include "src/multimedia/dshowflt/baseclasses/base_pin.h"
#include "src/multimedia/dshowflt/common/graph/object_info.h"
#include "src/multimedia/dshowflt/common/video/format_block.h"

namespace {

// The platform's value, which MinGW's libraries lack.
constexpr CLSID kEnhancedVideoRenderer = {
    0xFA10746C, 0x9B63, 0x4B6C, {0xBC, 0x49, 0xFC, 0x30, 0x0E, 0xA5, 0xF2, 0x56}};

bool HasFilterOfAnyClass(IFilterGraph* graph, std::span<const CLSID> classes) {
    bool found = false;
    ForEachFilter(graph, [&](IBaseFilter& filter) {
        CLSID clsid;
        // The callback cannot end the walk, so after a match it merely spares the remaining
        // filters the query.
        found = found ||
                (SUCCEEDED(filter.GetClassID(&clsid)) && std::ranges::count(classes, clsid) > 0);
    });
    return found;
}

}  // namespace

MajorTypeClass GetPinMajorTypeClass(IPin* pin) {
    CMediaType type;
    // ConnectionMediaType fails on a pin that is not connected; a null pin is classed the same
    // way.
    if (!pin || FAILED(pin->ConnectionMediaType(&type))) return MajorTypeClass::Unconnected;
    if (type.majortype == MEDIATYPE_Video) return MajorTypeClass::Video;
    return type.majortype == MEDIATYPE_Audio ? MajorTypeClass::Audio : MajorTypeClass::Other;
}

HRESULT GetPinFilterClassID(IPin* pin, CLSID* clsid) {
    if (!pin || !clsid) return E_POINTER;
    const PinInfo info(*pin);
    RETURN_IF_FAILED(info.Result);
    return info.Filter ? info.Filter->GetClassID(clsid) : E_POINTER;
}

BSTR GetPinFilterName(IPin* pin) {
    const ComPtr<IBaseFilter> filter = pin ? PinInfo(*pin).Filter : nullptr;
    if (!filter) return nullptr;
    const FilterInfo info(*filter);
    // The name belongs to `info`, which ends with this call, so the caller gets a copy.
    return SUCCEEDED(info.Result) ? SysAllocString(info.Name()) : nullptr;
}

BOOL IsPinOnFilterNamed(IPin* pin, const wchar_t* name) {
    // Frees the copy on return. The comparison below is exact, including case.
    const UniqueBstr actual(GetPinFilterName(pin));
    return name && actual && std::wcscmp(actual.Get(), name) == 0;
}

RendererClass ClassifyRendererOfPin(IPin* pin) {
    CLSID clsid;
    if (FAILED(GetPinFilterClassID(pin, &clsid))) return RendererClass::Other;
    if (clsid == CLSID_VideoMixingRenderer) return RendererClass::VideoMixing;
    if (clsid == kEnhancedVideoRenderer) return RendererClass::Enhanced;
    if (clsid == CLSID_OverlayMixer) return RendererClass::OverlayMixer;
    return clsid == CLSID_VideoRenderer ? RendererClass::Video : RendererClass::Other;
}

BOOL GraphHasFilterOfClass(IFilterGraph* graph, REFCLSID clsid) {
    return HasFilterOfAnyClass(graph, {&clsid, 1});
}

BOOL GraphHasFamilyFilter(IFilterGraph* graph) {
    return HasFilterOfAnyClass(graph, kFamilyFilterClasses);
}

BOOL GraphHasFilterNamed(IFilterGraph* graph) {
    ComPtr<IBaseFilter> filter;
    // The filter is fetched only to learn whether it exists, and its reference is dropped on
    // return.
    return graph && SUCCEEDED(graph->FindFilterByName(kFamilyFilterName, filter.Put()));
}

HRESULT FindUpstreamFrameRate(IBaseFilter* filter, double* rate) {
    if (!filter || !rate) return E_POINTER;
    ComPtr<IEnumPins> pins;
    RETURN_IF_FAILED(filter->EnumPins(pins.Put()));
    // Stands if there is no video input to ask.
    HRESULT hr = S_OK;
    for (ComPtr<IPin> pin; pins->Next(1, pin.Put(), nullptr) == S_OK;) {
        if (PinInfo(*pin).Direction() != PINDIR_INPUT) continue;
        if (GetPinMajorTypeClass(pin.Get()) != MajorTypeClass::Video) continue;
        hr = FrameRateFromPin(pin.Get(), rate);
        // The first input that succeeds ends the search. If none does, the failure of the last one
        // asked is returned.
        if (SUCCEEDED(hr)) break;
    }
    return hr;
}

HRESULT FrameRateFromPin(IPin* pin, double* rate) {
    if (!pin || !rate) return E_POINTER;
    CMediaType type;
    RETURN_IF_FAILED(pin->ConnectionMediaType(&type));
    *rate = GetFrameRate(type);
    // Zero or less means that this connection states no rate, and the search moves on.
    if (*rate > 0) return S_OK;

    const PinInfo info(*pin);
    RETURN_IF_FAILED(info.Result);
    // From an output pin the way upstream leads through its own filter's inputs, from an input pin
    // to the output connected to it. For a decoder's output that means the decoder's video input,
    // then the output that feeds it, then that filter's inputs. A filter graph has no loops, so
    // this comes to an end.
    if (info.Direction() == PINDIR_OUTPUT) return FindUpstreamFrameRate(info.Filter.Get(), rate);
    ComPtr<IPin> peer;
    RETURN_IF_FAILED(pin->ConnectedTo(peer.Put()));
    return FrameRateFromPin(peer.Get(), rate);
}

HRESULT MediaTimeToFrame(IUnknown* object, REFERENCE_TIME time, LONG* frame) {
    if (!object) return E_UNEXPECTED;
    if (!frame) return E_POINTER;
    ComPtr<IMediaSeeking> seeking;
    RETURN_IF_FAILED(object->QueryInterface(IID_IMediaSeeking, seeking.PutVoid()));
    LONGLONG converted = 0;
    // The target format is named before the source: a time in units of 100 ns goes in and a frame
    // number comes out.
    const HRESULT hr =
        seeking->ConvertTimeFormat(&converted, &TIME_FORMAT_FRAME, time, &TIME_FORMAT_MEDIA_TIME);
    if (SUCCEEDED(hr)) *frame = static_cast<LONG>(converted);
    return hr;
}

void DisconnectBasePin(CBasePin* pin) {
    // The peer must be held from before the first Disconnect, after which the pin no longer knows
    // it. Disconnect acts on one end only, hence the two calls.
    const ComPtr<IPin> peer = pin ? pin->GetConnected() : nullptr;
    if (!peer) return;
    pin->Disconnect();
    peer->Disconnect();
}

ULONG GetRefCount(IUnknown* object) {
    if (!object) return 0;
    // An object with a single holder gives 2.
    const ULONG count = object->AddRef();
    object->Release();
    return count;
}

HRESULT QueryServiceFromSite(IUnknown* object, REFGUID service, REFIID iid, void** out) {
    if (!object || !out) return E_POINTER;
    *out = nullptr;
    ComPtr<IObjectWithSite> sited;
    RETURN_IF_FAILED(object->QueryInterface(IID_IObjectWithSite, sited.PutVoid()));
    ComPtr<IServiceProvider> provider;
    // A missing site and a site without IServiceProvider are treated alike. Once a provider is
    // found its answer is final, and the object is not asked as well.
    if (FAILED(sited->GetSite(IID_IServiceProvider, provider.PutVoid())) || !provider) {
        RETURN_IF_FAILED(object->QueryInterface(IID_IServiceProvider, provider.PutVoid()));
    }
    return provider->QueryService(service, iid, out);
}
