// What a pin is linked to: its peer, its filter and its graph. Each is empty if there is none.
#pragma once

#include <dshow.h>

#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"
#include "src/multimedia/dshowflt/common/graph/object_info.h"

inline ComPtr<IPin> PeerOf(IPin& pin) {
    ComPtr<IPin> peer;
    pin.ConnectedTo(peer.Put());
    return peer;
}

inline ComPtr<IBaseFilter> FilterOf(IPin& pin) {
    return PinInfo(pin).Filter;
}

inline ComPtr<IGraphBuilder> GraphOf(IPin& pin) {
    const ComPtr<IBaseFilter> filter = FilterOf(pin);
    if (!filter) return nullptr;
    return QueryAs<IGraphBuilder>(FilterInfo(*filter).Graph.Get(), IID_IGraphBuilder);
}
