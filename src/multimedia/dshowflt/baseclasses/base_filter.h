// What every filter shares: its place in a graph, its state, its pins and its latched errors.
//
// The filter lock serialises connections, state changes and flushes. A streaming thread must never
// wait for it, so whatever such a thread may ask (state, graph, clock, events) is answered without.
#pragma once

#include <dshow.h>

#include <array>
#include <atomic>

#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"
#include "src/multimedia/dshowflt/baseclasses/com/crit_sec.h"
#include "src/multimedia/dshowflt/baseclasses/com/unknown.h"
#include "src/multimedia/dshowflt/baseclasses/latched_errors.h"

class CBasePin;
struct AMOVIESETUP_FILTER;

class CBaseFilter : public CUnknown, public IBaseFilter, public LatchedErrors {
public:
    CBaseFilter(IUnknown* outer, REFCLSID clsid) : CUnknown(outer), clsid_(clsid) {}

    DELEGATE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    STDMETHODIMP GetClassID(CLSID* clsid) override;

    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP GetState(DWORD timeout, FILTER_STATE* state) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** clock) override;

    STDMETHODIMP EnumPins(IEnumPins** pins) override;
    STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

    // The pins are fixed for the life of the filter. GetPin is null beyond the last.
    virtual int GetPinCount() = 0;
    virtual CBasePin* GetPin(int index) = 0;
    // What the filter would register by itself; null when it leaves that to its module.
    virtual const AMOVIESETUP_FILTER* GetSetupData() { return nullptr; }

    FILTER_STATE State() const { return state_; }
    bool IsStopped() const { return state_ == State_Stopped; }
    CCritSec& FilterLock() { return filterLock_; }
    // Null outside a graph. The graph owns the filter, which therefore holds no reference to it.
    IFilterGraph* GetFilterGraph() const { return membership_.Get().Graph; }

    HRESULT NotifyEvent(long code, LONG_PTR first, LONG_PTR second);
    // Asks the graph to break the connection of `pin` and make it again with `type`.
    HRESULT ReconnectPin(IPin* pin, const AM_MEDIA_TYPE* type);

    // Ends the stream because of `hr`, and returns it.
    virtual HRESULT NotifyGraphOnError(HRESULT hr) { return NotifyGraphOfError(hr); }
    // Sends EC_ERRORABORT unless that is switched off, and returns `hr`.
    HRESULT NotifyGraphOfError(HRESULT hr);
    void EnableNotifyGraphOnError(BOOL enable) { m_bNotifyGraphOnError = enable; }

protected:
    // The trace log is built on this layer, so the line is written by a class further up.
    virtual void TraceGraphError(const wchar_t* /*filterName*/, HRESULT) {}

private:
    struct Membership {
        IFilterGraph* Graph = nullptr;
        IMediaEventSink* Events = nullptr;
        std::array<wchar_t, MAX_FILTER_NAME> Name{};
    };

    void ReportTransformError(HRESULT hr) override { NotifyGraphOnError(hr); }
    HRESULT ActivatePins();
    HRESULT DeactivatePins();

    const CLSID clsid_;
    CCritSec filterLock_;
    std::atomic<FILTER_STATE> state_ = State_Stopped;
    Guarded<Membership> membership_;
    Guarded<ComPtr<IReferenceClock>> clock_;
    std::atomic<BOOL> m_bNotifyGraphOnError = TRUE;
};
