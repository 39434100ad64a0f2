/*
 * Records the connections below a pin as pairs in a table, breaks them all and makes them again in
 * the recorded order. ReconnectPinChain stops the graph, then RebuildChain collects, disconnects
 * and reconnects with one heap table. The pairs hold references to their pins, so both ends can
 * still be named once the link is gone. Recording must be complete before the first disconnection,
 * since the walk finds its way down through the live connections.
 */
#include "src/multimedia/dshowflt/common/graph/pin_chain.h"

#include <algorithm>
#include <memory>
#include <new>
#include <span>

#include "src/multimedia/dshowflt/common/graph/pin_links.h"

namespace {

// The longest wait for a state change under way. ReconnectPinChain can wait twice, once before and
// once after stopping.
constexpr LONG kStateTimeoutMs = 1000;

// No real chain of filters is this long, and no filter changes its pins this often in one walk.
constexpr int kMaxDepth = 1000;
constexpr int kMaxRestarts = 100;

// A pin that fails to tell its direction is passed over like an input.
bool IsOutput(IPin& pin) {
    PIN_DIRECTION direction = PINDIR_INPUT;
    return SUCCEEDED(pin.QueryDirection(&direction)) && direction == PINDIR_OUTPUT;
}

// Cuts the count to the table's bounds: -1 gives an empty span, 20000 gives all 16384 pairs.
std::span<PinPair> Used(PinPairTable& table, int count) {
    return std::span(table).first(std::clamp<int>(count, 0, std::ssize(table)));
}

// Appends to a table, depth first.
class ChainRecorder {
public:
    // Both belong to the caller. New pairs go in at `count`, which keeps what was recorded before
    // a failure.
    ChainRecorder(PinPairTable& table, int& count) : table_(table), count_(count) {}

    // S_FALSE for a filter that will not list its pins: the chain is taken to end there.
    HRESULT RecordBelow(IBaseFilter& filter, int depth = 0) {
        // Visited filters are not remembered, so a circle shows only by its depth: 1000 is still
        // walked, 1001 fails.
        if (depth > kMaxDepth) return VFW_E_CIRCULAR_GRAPH;
        ComPtr<IEnumPins> pins;
        if (FAILED(filter.EnumPins(pins.Put())) || !pins) return S_FALSE;

        for (int restarts = 0; restarts < kMaxRestarts; ++restarts) {
            ComPtr<IPin> pin;
            HRESULT next;
            while ((next = pins->Next(1, pin.Put(), nullptr)) == S_OK) {
                // S_FALSE from a filter further down is a success code, so the walk goes on to the
                // next pin.
                if (pin && IsOutput(*pin)) RETURN_IF_FAILED(RecordConnection(pin, depth));
            }
            // Only a change of the pins during the walk calls for another pass, and the enumerator
            // needs a Reset before it will answer again. Whatever else ends the loop counts as the
            // end of the list.
            if (next != VFW_E_ENUM_OUT_OF_SYNC) return S_OK;
            pins->Reset();
        }
        return VFW_E_ENUM_OUT_OF_SYNC;
    }

private:
    HRESULT RecordConnection(const ComPtr<IPin>& output, int depth) {
        const ComPtr<IPin> input = PeerOf(*output);
        if (!input) return S_OK;
        // Tested before each write, which also covers a starting count handed in through
        // CollectDownstreamPins.
        if (count_ < 0 || count_ >= std::ssize(table_)) {
            return HRESULT_FROM_WIN32(ERROR_BUFFER_OVERFLOW);
        }
        // The pair goes in before the recursion, so a connection precedes everything below it. If
        // A feeds B and C, and B feeds D, the order is A-B, B-D, A-C. The table never moves, so
        // `pair` stays valid while deeper calls append.
        const PinPair& pair = table_[count_++] = {nullptr, output, input, FilterOf(*input)};
        return pair.DownstreamFilter ? RecordBelow(*pair.DownstreamFilter, depth + 1) : S_OK;
    }

    PinPairTable& table_;
    int& count_;
};

// Returns the direct attempt's failure, which says more than that of the search for a detour.
HRESULT Reconnect(IGraphBuilder& graph, const PinPair& pair, const AM_MEDIA_TYPE* type) {
    // CollectPinChain leaves an empty pair for a pin without a connection; there is nothing to do
    // for it.
    if (!pair.Output || !pair.Input) return S_OK;
    const HRESULT direct = graph.ConnectDirect(pair.Output.Get(), pair.Input.Get(), type);
    if (SUCCEEDED(direct)) return S_OK;
    // Connect may put other filters between the pins, and it takes no media type, so success here
    // does not promise the type asked for.
    return SUCCEEDED(graph.Connect(pair.Output.Get(), pair.Input.Get())) ? S_OK : direct;
}

// Returns the result for the first pair, which alone gets the type.
HRESULT ReconnectAll(IGraphBuilder& graph, std::span<PinPair> pairs, const AM_MEDIA_TYPE* type) {
    // front() needs at least one pair. CollectPinChain counts one or more whenever it succeeds,
    // and ReconnectPinPairs refuses a smaller count.
    const HRESULT hr = Reconnect(graph, pairs.front(), type);
    for (const PinPair& pair : pairs.subspan(1)) Reconnect(graph, pair, nullptr);
    return hr;
}

OAFilterState StateOf(IMediaControl& control) {
    OAFilterState state = State_Stopped;
    control.GetState(kStateTimeoutMs, &state);
    return state;
}

HRESULT RebuildChain(IGraphBuilder& graph, IPin* pin, const AM_MEDIA_TYPE* type) {
    const std::unique_ptr<PinPairTable> table(new (std::nothrow) PinPairTable);
    if (!table) return E_OUTOFMEMORY;
    int count = 0;
    RETURN_IF_FAILED(CollectPinChain(pin, table.get(), &count));
    DisconnectPinPairs(table.get(), count);
    return ReconnectAll(graph, Used(*table, count), type);
}

}  // namespace

HRESULT ReconnectPinChain(IGraphBuilder* graph, IPin* pin, const AM_MEDIA_TYPE* type) {
    if (!graph || !pin) return E_POINTER;
    const auto control = QueryAs<IMediaControl>(graph, IID_IMediaControl);
    if (!control) return E_NOINTERFACE;

    const OAFilterState before = StateOf(*control);
    if (before != State_Stopped) control->Stop();
    // Stop may return before all filters have stopped, so the state is asked for again, with a
    // wait. Pins generally refuse to disconnect while their filter is active.
    if (StateOf(*control) != State_Stopped) return VFW_E_NOT_STOPPED;
    if (!FilterOf(*pin)) return E_FAIL;

    const HRESULT hr = RebuildChain(*graph, pin, type);
    // Runs the graph even if the rebuild failed, so the parts that are still connected go on.
    if (before == State_Running) control->Run();
    return hr;
}

HRESULT WINAPI ReconnectWithType(IGraphBuilder* graph, IPin* pin, const AM_MEDIA_TYPE* type) {
    return ReconnectPinChain(graph, pin, type);
}

HRESULT WINAPI ReconnectWithTypeInGraph(IUnknown* graph, IPin* pin, const AM_MEDIA_TYPE* type) {
    if (!graph) return E_POINTER;
    ComPtr<IGraphBuilder> builder;
    RETURN_IF_FAILED(graph->QueryInterface(IID_IGraphBuilder, builder.PutVoid()));
    return ReconnectPinChain(builder.Get(), pin, type);
}

HRESULT ReconnectConnectedPin(IUnknown* graph, IPin* pin) {
    if (!pin || !PeerOf(*pin)) return S_OK;
    const auto builder = QueryAs<IGraphBuilder>(graph, IID_IGraphBuilder);
    return builder ? ReconnectPinChain(builder.Get(), pin, nullptr) : E_UNEXPECTED;
}

HRESULT CollectPinChain(IPin* pin, PinPairTable* table, int* count) {
    if (!pin || !table || !count) return E_POINTER;
    PinPair first{FilterOf(*pin), ComPtr(pin), PeerOf(*pin), nullptr};
    if (!first.UpstreamFilter) return E_FAIL;
    if (first.Input) first.DownstreamFilter = FilterOf(*first.Input);

    *count = 1;
    // A missing peer, or one that names no filter, gives a single empty pair and still success.
    table->front() = first.DownstreamFilter ? first : PinPair{};
    if (!first.DownstreamFilter) return S_OK;
    RETURN_IF_FAILED(ChainRecorder(*table, *count).RecordBelow(*first.DownstreamFilter));
    return S_OK;
}

// Appends from `count` on, so the caller must set it first; 0 begins a new list.
HRESULT CollectDownstreamPins(IBaseFilter* filter, PinPairTable* table, int* count) {
    if (!filter || !table || !count) return E_POINTER;
    const HRESULT hr = ChainRecorder(*table, *count).RecordBelow(*filter);
    return hr == S_FALSE ? E_OUTOFMEMORY : hr;
}

HRESULT DisconnectPinPairs(PinPairTable* table, int count) {
    if (!table) return E_POINTER;
    if (count < 1) return E_INVALIDARG;
    for (const PinPair& pair : Used(*table, count)) {
        if (!pair.Output || !pair.Input) continue;
        // Each pin keeps its own record of the connection, so both ends have to be told.
        pair.Output->Disconnect();
        pair.Input->Disconnect();
    }
    return S_OK;
}

HRESULT ReconnectPinPairs(IGraphBuilder* graph, const AM_MEDIA_TYPE* type, PinPairTable* table,
                          int count) {
    if (!graph || !table) return E_POINTER;
    if (count < 1) return E_INVALIDARG;
    ReconnectAll(*graph, Used(*table, count), type);
    return S_OK;
}

void ReleasePinPairs(PinPairTable* table, int count) {
    // Assigning empty pairs drops the references, which would otherwise keep pins and filters
    // alive as long as the table.
    if (table) std::ranges::fill(Used(*table, count), PinPair{});
}
