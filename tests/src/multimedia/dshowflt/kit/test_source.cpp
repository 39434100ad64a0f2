/*
 * Feeds a graph from Push on the caller's thread, or from a thread that plays a clip. Leaving the
 * stopped state starts that thread if there is a clip; Stop and Seek join it. The thread keeps its
 * place in position_, so a restart goes on with the frame that was refused.
 */
#include "tests/src/multimedia/dshowflt/kit/test_source.h"

HRESULT TestSource::Pin::CheckMediaType(const CMediaType& type) {
    return type == source_.Type ? S_OK : S_FALSE;
}

HRESULT TestSource::Pin::GetMediaType(int position, CMediaType& type) {
    return position == 0 ? type.Set(source_.Type) : VFW_S_NO_MORE_ITEMS;
}

HRESULT TestSource::Pin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request) {
    request.cBuffers = 1;
    request.cbBuffer = source_.bufferSize_ ? source_.bufferSize_ : source_.Type.lSampleSize;
    ALLOCATOR_PROPERTIES granted{};
    return allocator->SetProperties(&request, &granted);
}

STDMETHODIMP TestSource::Pin::Notify(IBaseFilter*, Quality) {
    ++source_.QualityMessages;
    return S_OK;
}

STDMETHODIMP TestSource::Pause() {
    const bool starting = IsStopped();
    RETURN_IF_FAILED(CBaseFilter::Pause());
    if (starting) StartThread();
    return S_OK;
}

STDMETHODIMP TestSource::Stop() {
    const HRESULT hr = CBaseFilter::Stop();
    // Assigning an empty jthread joins the old one. Stream does not look at the stop request and
    // ends early only when a buffer or a delivery is refused, which is why the base class stops
    // first.
    thread_ = {};
    return hr;
}

HRESULT TestSource::Push(const Frame& frame) {
    ComPtr<IMediaSample> sample;
    RETURN_IF_FAILED(pin_.GetDeliveryBuffer(sample));
    frame.WriteTo(sample.Get());
    return pin_.Deliver(sample.Get());
}

void TestSource::Play(int count, Clip clip) {
    count_ = count;
    clip_ = std::move(clip);
}

void TestSource::Seek(int index) {
    if (IsStopped()) {
        position_ = index;
        return;
    }
    pin_.DeliverBeginFlush();
    // The flush has to begin first, to release a blocked delivery. position_ is written once the
    // thread that advances it is gone.
    thread_ = {};
    pin_.DeliverEndFlush();
    position_ = index;
    StartThread();
}

void TestSource::StartThread() {
    if (clip_) thread_ = std::jthread([this] { Stream(); });
}

void TestSource::Stream() {
    pin_.DeliverNewSegment(position_ * kFrameTime, count_ * kFrameTime, 1.0);
    for (; position_ < count_; ++position_) {
        ComPtr<IMediaSample> sample;
        if (FAILED(pin_.GetDeliveryBuffer(sample))) return;
        clip_(position_, sample.Get());
        if (pin_.Deliver(sample.Get()) != S_OK) return;
    }
    pin_.DeliverEndOfStream();
}
