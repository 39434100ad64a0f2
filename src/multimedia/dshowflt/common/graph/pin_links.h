// What a pin is linked to: its peer, its filter and its graph. Each is empty if there is none.
#pragma once

#include <dshow.h>

#include "src/multimedia/dshowflt/baseclasses/com_ptr.h"

inline ComPtr<IPin> PeerOf(IPin& pin) {
    ComPtr<IPin> peer;
    pin.ConnectedTo(peer.Put());
    return peer;
}

inline ComPtr<IBaseFilter> FilterOf(IPin& pin) {
    PIN_INFO info{};
    pin.QueryPinInfo(&info);
    return ComPtr<IBaseFilter>::Adopt(info.pFilter);
}

inline ComPtr<IGraphBuilder> GraphOf(IPin& pin) {
    const ComPtr<IBaseFilter> filter = FilterOf(pin);
    FILTER_INFO info{};
    if (filter) filter->QueryFilterInfo(&info);
    const auto graph = ComPtr<IFilterGraph>::Adopt(info.pGraph);
    return QueryAs<IGraphBuilder>(graph.Get(), IID_IGraphBuilder);
}
