// A filter with one input and one output pin, which writes each sample into a buffer of its own.
//
// Receive and EndOfStream run under the receive lock; so do StartStreaming and StopStreaming, which
// therefore never meet a sample. Whoever needs both locks takes the filter lock first.
#pragma once

#include <atomic>

#include "src/multimedia/dshowflt/baseclasses/base_filter.h"
#include "src/multimedia/dshowflt/baseclasses/transform_pins.h"

class CTransformFilter : public CBaseFilter {
public:
    CTransformFilter(IUnknown* outer, REFCLSID clsid) : CBaseFilter(outer, clsid) {}

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int index) override;
    CTransformInputPin& Input() { return input_; }
    CTransformOutputPin& Output() { return output_; }
    bool IsFullyConnected() const { return input_.IsConnected() && output_.IsConnected(); }
    CCritSec& ReceiveLock() { return receiveLock_; }

    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    // Also closes the input pin until the next flush, and sends end of stream downstream.
    HRESULT NotifyGraphOnError(HRESULT hr) override;

    // S_FALSE drops the frame; a failure ends the stream.
    virtual HRESULT Transform(IMediaSample* input, IMediaSample* output) = 0;
    virtual HRESULT CheckInputType(const CMediaType& type) = 0;
    virtual HRESULT CheckTransform(const CMediaType& input, const CMediaType& output) = 0;
    virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request) = 0;
    // The output type at `position` for the current input type.
    virtual HRESULT GetMediaType(int position, CMediaType& type) = 0;
    virtual HRESULT SetMediaType(PIN_DIRECTION, const CMediaType&) { return S_OK; }
    // How the output would follow a change to `input` without being reconnected: S_OK if its type
    // can stay, S_FALSE if it must change to `output`, and a failure if it cannot follow.
    virtual HRESULT FindOutputTypeFor(const CMediaType& input, CMediaType& output) = 0;

    virtual HRESULT StartStreaming();
    virtual HRESULT StopStreaming() { return S_OK; }
    // Unless this returns S_OK, the message also goes upstream.
    virtual HRESULT AlterQuality(const Quality&) { return S_FALSE; }

    virtual HRESULT Receive(IMediaSample* sample) = 0;
    virtual HRESULT EndOfStream() { return output_.DeliverEndOfStream(); }
    virtual HRESULT BeginFlush() { return output_.DeliverBeginFlush(); }
    virtual HRESULT EndFlush() { return output_.DeliverEndFlush(); }
    virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

protected:
    // Waits for an output buffer, and gives it the times and flags of `input`.
    virtual HRESULT InitializeOutputSample(IMediaSample* input, ComPtr<IMediaSample>& output);
    // Notes a frame that is not delivered. The graph hears of the first one only.
    void NoteDroppedFrame();

    std::atomic<bool> m_bSampleSkipped = false;
    std::atomic<bool> m_bQualityChanged = false;

private:
    CCritSec receiveLock_;
    CTransformInputPin input_{*this};
    CTransformOutputPin output_{*this};
};
