// What input and output pins share: the connection, and the negotiation of its media type.
//
// A pin is a member of its filter, and a reference to it is one to the filter. Connections change
// under the filter lock while the filter is stopped; peer and type may be read from any thread.
#pragma once

#include <dshow.h>

#include <atomic>

#include "src/multimedia/dshowflt/baseclasses/base_filter.h"
#include "src/multimedia/dshowflt/baseclasses/media/media_type.h"

class CBasePin : public CUnknown, public IPin, public IQualityControl {
public:
    CBasePin(CBaseFilter& filter, PIN_DIRECTION direction)
        : filter_(filter), direction_(direction) {}

    DELEGATE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    ULONG NonDelegatingAddRef() override { return filter_.AddRef(); }
    ULONG NonDelegatingRelease() override { return filter_.Release(); }

    STDMETHODIMP Connect(IPin* receiver, const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin** pin) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* type) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO* info) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override;
    STDMETHODIMP QueryId(LPWSTR* id) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override;
    // Not implementing this says that every input feeds every output.
    STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP EndOfStream() override { return E_UNEXPECTED; }
    STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
    STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }
    STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

    STDMETHODIMP Notify(IBaseFilter*, Quality) override { return E_NOTIMPL; }
    STDMETHODIMP SetSink(IQualityControl* sink) override;

    // The filter leaves and enters the stopped state. Only connected pins are told.
    virtual HRESULT Active() { return S_OK; }
    virtual HRESULT Inactive() { return S_OK; }

    // S_OK for a type that the pin can work with.
    virtual HRESULT CheckMediaType(const CMediaType& type) = 0;
    // The preferred type at `position`, or VFW_S_NO_MORE_ITEMS.
    virtual HRESULT GetMediaType(int /*position*/, CMediaType&) { return VFW_S_NO_MORE_ITEMS; }
    virtual HRESULT SetMediaType(const CMediaType& type) { return SetCurrentMediaType(type); }

    bool IsConnected() const { return static_cast<bool>(GetConnected()); }
    ComPtr<IPin> GetConnected() const { return peer_.Get(); }
    CMediaType CurrentMediaType() const { return type_.Get(); }
    // Changes the type without telling the filter, as a change in mid-stream does.
    HRESULT SetCurrentMediaType(const AM_MEDIA_TYPE& type);
    // Whether `id` is the pin's identifier or its name.
    bool AnswersTo(LPCWSTR id) const;

protected:
    // The steps of a connection. BreakConnect undoes the others, however far they came.
    virtual HRESULT CheckConnect(IPin* peer);
    virtual HRESULT CompleteConnect(IPin*) { return S_OK; }
    virtual void BreakConnect() {}

    CBaseFilter& Filter() const { return filter_; }
    // Where the application wants quality messages to go, if anywhere. No reference is held.
    IQualityControl* QualitySink() const { return qualitySink_; }

private:
    LPCWSTR Name() const { return direction_ == PINDIR_INPUT ? L"Input" : L"Output"; }
    LPCWSTR Id() const { return direction_ == PINDIR_INPUT ? L"In" : L"Out"; }

    HRESULT CheckUnconnected() const;
    HRESULT TryPreferredTypes(IPin* receiver, IPin* proposer, const CMediaType& partial);
    HRESULT AttemptConnection(IPin* peer, const CMediaType& type);
    HRESULT AcceptPeer(IPin* peer, const CMediaType& type);
    void ForgetPeer();

    CBaseFilter& filter_;
    const PIN_DIRECTION direction_;
    Guarded<ComPtr<IPin>> peer_;
    Guarded<CMediaType> type_;
    std::atomic<IQualityControl*> qualitySink_ = nullptr;
};
