// The platform's filter graph manager, without a clock, so that frames flow as fast as they can.
#pragma once

#include <dshow.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"

// The first pin of that direction; empty if there is none.
ComPtr<IPin> PinOf(IBaseFilter* filter, PIN_DIRECTION direction);

class TestGraph {
public:
    TestGraph();
    ~TestGraph();

    // Both add a filter, which lives as long as the graph. The second is null on failure.
    template <class Filter, class... Arguments>
    Filter* Add(Arguments&&... arguments) {
        const ComPtr filter(new Filter(std::forward<Arguments>(arguments)...));
        Builder->AddFilter(filter.Get(), nullptr);
        return filter.Get();
    }
    IBaseFilter* Add(REFCLSID clsid);

    // Connects directly: each filter to the next, or one to another with a given type.
    HRESULT Connect(std::initializer_list<IBaseFilter*> chain);
    HRESULT Connect(IBaseFilter* from, IBaseFilter* to, const AM_MEDIA_TYPE* type);
    void DisconnectOutput(IBaseFilter* filter);

    // These return once the state has been reached.
    HRESULT Run() { return Settle(Control->Run()); }
    HRESULT Pause() { return Settle(Control->Pause()); }
    HRESULT Stop() { return Settle(Control->Stop()); }

    // Waits for the next EC_COMPLETE; false if it does not come within a generous time.
    bool WaitForCompletion();
    // The first parameter of every event with this code so far.
    std::vector<LONG_PTR> Events(long code);

private:
    struct Apartment {
        Apartment() : Entered(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
        ~Apartment() {
            if (Entered) CoUninitialize();
        }
        const bool Entered;
    };

    HRESULT Settle(HRESULT hr);
    // The code of the next event; zero if none comes in time.
    long TakeEvent(long milliseconds);

    Apartment apartment_;
    ComPtr<IMediaEvent> eventQueue_;
    std::vector<std::pair<long, LONG_PTR>> events_;

public:
    ComPtr<IGraphBuilder> Builder;
    ComPtr<IMediaControl> Control;
};
