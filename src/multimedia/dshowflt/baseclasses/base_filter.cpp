/*
 * Keeps a filter's state, clock and graph membership, and passes state changes on to its connected
 * pins. Stop, Pause and Run hold the filter lock, and pins are activated only on the way out of
 * the stopped state. Queries and event notification read atomics or guarded copies instead, so
 * they do not wait for that lock.
 */
#include "src/multimedia/dshowflt/baseclasses/base_filter.h"

#include <algorithm>

#include "src/multimedia/dshowflt/baseclasses/base_pin.h"
#include "src/multimedia/dshowflt/baseclasses/enumerators.h"

HRESULT CBaseFilter::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (iid == IID_IBaseFilter || iid == IID_IMediaFilter || iid == IID_IPersist) {
        return GetInterface<IBaseFilter>(this, out);
    }
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

STDMETHODIMP CBaseFilter::GetClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = clsid_;
    return S_OK;
}

STDMETHODIMP CBaseFilter::Stop() {
    CAutoLock lock(filterLock_);
    // The state changes before the pins are told, so their Inactive already sees a stopped filter.
    // A second Stop leaves the pins alone.
    return state_.exchange(State_Stopped) == State_Stopped ? S_OK : DeactivatePins();
}

STDMETHODIMP CBaseFilter::Pause() {
    CAutoLock lock(filterLock_);
    if (IsStopped()) {
        if (const HRESULT hr = ActivatePins(); FAILED(hr)) {
            // Every connected pin gets Inactive, including those whose Active failed or was not
            // reached. The state is still stopped.
            DeactivatePins();
            return hr;
        }
    }
    state_ = State_Paused;
    return S_OK;
}

STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME) {
    CAutoLock lock(filterLock_);
    // Pause enters the filter lock a second time, which CCritSec allows.
    if (IsStopped()) RETURN_IF_FAILED(Pause());
    state_ = State_Running;
    return S_OK;
}

HRESULT CBaseFilter::ActivatePins() {
    for (int index = 0; index < GetPinCount(); ++index) {
        if (CBasePin* pin = GetPin(index); pin->IsConnected()) RETURN_IF_FAILED(pin->Active());
    }
    return S_OK;
}

HRESULT CBaseFilter::DeactivatePins() {
    HRESULT result = S_OK;
    for (int index = 0; index < GetPinCount(); ++index) {
        CBasePin* pin = GetPin(index);
        const HRESULT hr = pin->IsConnected() ? pin->Inactive() : S_OK;
        // A failing pin does not keep the rest from being stopped; the first failure is the one
        // reported.
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    return result;
}

STDMETHODIMP CBaseFilter::GetState(DWORD, FILTER_STATE* state) {
    if (!state) return E_POINTER;
    *state = state_;
    return S_OK;
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock* clock) {
    // Set swaps under its lock, and the old clock is released after that lock is left.
    clock_.Set(ComPtr(clock));
    return S_OK;
}

STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock** clock) {
    return ShareInterface(clock_.Get().Get(), clock);
}

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** pins) {
    return CreatePinEnumerator(*this, pins);
}

STDMETHODIMP CBaseFilter::FindPin(LPCWSTR id, IPin** pin) {
    if (!id || !pin) return E_POINTER;
    for (int index = 0; index < GetPinCount(); ++index) {
        if (GetPin(index)->AnswersTo(id)) return ShareInterface<IPin>(GetPin(index), pin);
    }
    *pin = nullptr;
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
    if (!info) return E_POINTER;
    // One copy keeps the name and the graph consistent if the filter joins another graph
    // meanwhile.
    const Membership membership = membership_.Get();
    std::ranges::copy(membership.Name, info->achName);
    return ShareInterface(membership.Graph, &info->pGraph);
}

STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
    // The reference from QueryAs ends with this statement, so Events is held as weakly as Graph. A
    // null graph, on leaving, gives a null sink.
    Membership membership{graph, QueryAs<IMediaEventSink>(graph, IID_IMediaEventSink).Get()};
    if (name) lstrcpynW(membership.Name.data(), name, MAX_FILTER_NAME);
    membership_.Set(membership);
    return S_OK;
}

HRESULT CBaseFilter::NotifyEvent(long code, LONG_PTR first, LONG_PTR second) {
    IMediaEventSink* events = membership_.Get().Events;
    return events ? events->Notify(code, first, second) : E_NOTIMPL;
}

HRESULT CBaseFilter::ReconnectPin(IPin* pin, const AM_MEDIA_TYPE* type) {
    IFilterGraph* graph = GetFilterGraph();
    if (!graph) return E_NOINTERFACE;
    const auto typed = QueryAs<IFilterGraph2>(graph, IID_IFilterGraph2);
    // Plain Reconnect cannot carry a type, so `type` is dropped on a graph without IFilterGraph2.
    return typed ? typed->ReconnectEx(pin, type) : graph->Reconnect(pin);
}

HRESULT CBaseFilter::NotifyGraphOfError(HRESULT hr) {
    if (!m_bNotifyGraphOnError) return hr;
    const Membership membership = membership_.Get();
    TraceGraphError(membership.Name.front() ? membership.Name.data() : L"NULL", hr);
    NotifyEvent(EC_ERRORABORT, hr, 0);
    return hr;
}
