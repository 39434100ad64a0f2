// Rebuilds the connection of an output pin whose type has changed, and every connection below it,
// since the filters there may have settled their own types on the old one.
//
// The caller blocks until streaming has stopped, so it must hold no lock that a streaming thread
// needs. No other thread may change the graph meanwhile.
#pragma once

#include <dshow.h>

#include <array>

#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"

// One recorded connection.
struct PinPair {
    ComPtr<IBaseFilter> UpstreamFilter;  // In the first pair only.
    ComPtr<IPin> Output;
    ComPtr<IPin> Input;
    ComPtr<IBaseFilter> DownstreamFilter;
};

// The changed pin first, then each branch whole, from the top. Too large for a stack.
using PinPairTable = std::array<PinPair, 16384>;

// Stops the graph, reconnects `pin` with `type` (null: any) and the rest as they negotiate, and
// runs the graph again if it was running; a paused graph ends stopped. Returns the failure of the
// pin's own reconnection. If the chain cannot be recorded, nothing is disconnected.
HRESULT ReconnectPinChain(IGraphBuilder* graph, IPin* pin, const AM_MEDIA_TYPE* type);

HRESULT WINAPI ReconnectWithType(IGraphBuilder* graph, IPin* pin, const AM_MEDIA_TYPE* type);
// For callers that hold the graph by another interface.
HRESULT WINAPI ReconnectWithTypeInGraph(IUnknown* graph, IPin* pin, const AM_MEDIA_TYPE* type);
// Negotiates an existing connection afresh. Does nothing to a pin that has none.
HRESULT ReconnectConnectedPin(IUnknown* graph, IPin* pin);

// The steps of ReconnectPinChain. `count` is the number of the table's entries in use. Collecting
// fails for a chain that overflows the table, and for one that runs in a circle.
HRESULT CollectPinChain(IPin* pin, PinPairTable* table, int* count);
HRESULT CollectDownstreamPins(IBaseFilter* filter, PinPairTable* table, int* count);
HRESULT DisconnectPinPairs(PinPairTable* table, int count);
HRESULT ReconnectPinPairs(IGraphBuilder* graph, const AM_MEDIA_TYPE* type, PinPairTable* table,
                          int count);
void ReleasePinPairs(PinPairTable* table, int count);
