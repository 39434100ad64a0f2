#include "tests/src/multimedia/dshowflt/kit/test_graph.h"

namespace {

constexpr long kPatienceMilliseconds = 60000;

}  // namespace

ComPtr<IPin> PinOf(IBaseFilter* filter, PIN_DIRECTION direction) {
    ComPtr<IEnumPins> pins;
    filter->EnumPins(pins.Put());
    for (ComPtr<IPin> pin; pins->Next(1, pin.Put(), nullptr) == S_OK;) {
        PIN_DIRECTION found{};
        if (SUCCEEDED(pin->QueryDirection(&found)) && found == direction) return pin;
    }
    return nullptr;
}

TestGraph::TestGraph() {
    CreateComObject(CLSID_FilterGraph, IID_IGraphBuilder, Builder);
    Control = QueryAs<IMediaControl>(Builder.Get(), IID_IMediaControl);
    eventQueue_ = QueryAs<IMediaEvent>(Builder.Get(), IID_IMediaEvent);
    QueryAs<IMediaFilter>(Builder.Get(), IID_IMediaFilter)->SetSyncSource(nullptr);
}

TestGraph::~TestGraph() {
    Stop();
}

IBaseFilter* TestGraph::Add(REFCLSID clsid) {
    ComPtr<IBaseFilter> filter;
    if (FAILED(CreateComObject(clsid, IID_IBaseFilter, filter))) return nullptr;
    return SUCCEEDED(Builder->AddFilter(filter.Get(), nullptr)) ? filter.Get() : nullptr;
}

HRESULT TestGraph::Connect(std::initializer_list<IBaseFilter*> chain) {
    for (auto next = chain.begin() + 1; next != chain.end(); ++next) {
        RETURN_IF_FAILED(Connect(next[-1], *next, nullptr));
    }
    return S_OK;
}

HRESULT TestGraph::Connect(IBaseFilter* from, IBaseFilter* to, const AM_MEDIA_TYPE* type) {
    if (!from || !to) return E_POINTER;
    return Builder->ConnectDirect(PinOf(from, PINDIR_OUTPUT).Get(), PinOf(to, PINDIR_INPUT).Get(),
                                  type);
}

void TestGraph::DisconnectOutput(IBaseFilter* filter) {
    const ComPtr<IPin> output = PinOf(filter, PINDIR_OUTPUT);
    ComPtr<IPin> input;
    if (FAILED(output->ConnectedTo(input.Put()))) return;
    Builder->Disconnect(output.Get());
    Builder->Disconnect(input.Get());
}

HRESULT TestGraph::Settle(HRESULT hr) {
    RETURN_IF_FAILED(hr);
    OAFilterState state = 0;
    return Control->GetState(kPatienceMilliseconds, &state);
}

long TestGraph::TakeEvent(long milliseconds) {
    long code = 0;
    LONG_PTR first = 0;
    LONG_PTR second = 0;
    if (eventQueue_->GetEvent(&code, &first, &second, milliseconds) != S_OK) return 0;
    events_.emplace_back(code, first);
    eventQueue_->FreeEventParams(code, first, second);
    return code;
}

bool TestGraph::WaitForCompletion() {
    // The queue may wake us with nothing in it.
    for (const DWORD start = GetTickCount(); GetTickCount() - start < kPatienceMilliseconds;) {
        if (TakeEvent(kPatienceMilliseconds) == EC_COMPLETE) return true;
    }
    return false;
}

std::vector<LONG_PTR> TestGraph::Events(long code) {
    while (TakeEvent(0) != 0) continue;
    std::vector<LONG_PTR> parameters;
    for (const auto& [found, parameter] : events_) {
        if (found == code) parameters.push_back(parameter);
    }
    return parameters;
}
