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
    virtual HRESULT GetMediaType(int position, CMediaType& type);
    // A new input type has a connected output reconnected to suit it.
    virtual HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType& type);
    // How the output would follow a change to `input` without being reconnected: S_OK if its type
    // can stay, S_FALSE if it must change to `output`, and a failure if it cannot follow.
    HRESULT FindOutputTypeFor(const CMediaType& input, CMediaType& output);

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
    // Whether frames of type `input` come out right as type `output`.
    virtual bool CanWrite(const CMediaType& input, const CMediaType& output) = 0;
    // The output type at `position` for any input type that CheckInputType accepts.
    virtual HRESULT BuildOutputType(const CMediaType& input, int position, CMediaType& output) = 0;
    virtual LONG OutputBufferSize(const CMediaType& input, const CMediaType& output) = 0;
    // Called while no frame is in flight: the first for a new input type, the second whenever the
    // pins' types have been brought into agreement.
    virtual void AdoptInputType(const CMediaType&) {}
    virtual void PrepareFrames() {}
    // Delivers the frames that were received before a format change.
    virtual void FinishFramesInFlight() {}

    // Brings the output type into agreement with the input's, should no reconnection have done so.
    HRESULT SettleOutputType();
    // Take on the type that a sample carries; S_FALSE if it has none. A type that cannot be
    // written ends the stream with an error.
    HRESULT FollowInputType(IMediaSample* input);
    HRESULT FollowOutputType(IMediaSample* output);
    // Delivers a frame, and with it the output type if the downstream pin has yet to learn of it.
    HRESULT DeliverOutput(IMediaSample* output);

    // Waits for an output buffer, and gives it the times and flags of `input`.
    virtual HRESULT InitializeOutputSample(IMediaSample* input, ComPtr<IMediaSample>& output);
    // Notes a frame that is not delivered. The graph hears of the first one only.
    void NoteDroppedFrame();

    std::atomic<bool> m_bSampleSkipped = false;
    std::atomic<bool> m_bQualityChanged = false;

private:
    HRESULT AbortStream(HRESULT hr);

    CCritSec receiveLock_;
    bool outputTypeStale_ = false;  // The input type has changed since the output's was set.
    bool announceOutputType_ = false;
    CTransformInputPin input_{*this};
    CTransformOutputPin output_{*this};
};
