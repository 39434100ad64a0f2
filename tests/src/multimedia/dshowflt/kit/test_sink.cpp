/*
 * Records what a graph delivers to its last filter, and bends the buffer negotiation on the way
 * there. Streaming threads enter through the pin, which adds frames and ends of stream to the
 * sink's fields, while test threads read copies of them; lock_ guards both sides. An end of stream
 * marks a completion as due, and whichever comes later, the end or Run, reports it. The allocator
 * forwards to the platform's own, after changing the requested sizes and before a test hook sees
 * the buffer.
 */
#include "tests/src/multimedia/dshowflt/kit/test_sink.h"

#include <utility>

STDMETHODIMP TestAllocator::SetProperties(ALLOCATOR_PROPERTIES* request,
                                          ALLOCATOR_PROPERTIES* granted) {
    ALLOCATOR_PROPERTIES changed = *request;
    if (Buffers != 0) changed.cBuffers = Buffers;
    changed.cbAlign = Alignment;
    // Rounds the enlarged size up to a multiple of Alignment: 100 bytes at an alignment of 16
    // become 115 / 16 * 16 = 112.
    changed.cbBuffer = (changed.cbBuffer + ExtraBytes + Alignment - 1) / Alignment * Alignment;
    return inner_->SetProperties(&changed, granted);
}

STDMETHODIMP TestAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME* start,
                                      REFERENCE_TIME* stop, DWORD flags) {
    RETURN_IF_FAILED(inner_->GetBuffer(sample, start, stop, flags));
    if (OnBuffer) OnBuffer(handedOut_++, *sample);
    return S_OK;
}

int TestAllocator::BuffersInUse() {
    ALLOCATOR_PROPERTIES properties{};
    GetProperties(&properties);
    std::vector<ComPtr<IMediaSample>> free;
    Commit();
    // Takes free buffers until none is left. The vector keeps them out, or the same one could come
    // back without end. Asking inner_ directly leaves OnBuffer and its count alone.
    for (ComPtr<IMediaSample> sample;
         SUCCEEDED(inner_->GetBuffer(sample.Put(), nullptr, nullptr, AM_GBF_NOWAIT));) {
        free.push_back(sample);
    }
    Decommit();
    return properties.cBuffers - static_cast<int>(free.size());
}

HRESULT TestSink::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (iid == IID_IAMFilterMiscFlags) return GetInterface<IAMFilterMiscFlags>(this, out);
    return CBaseFilter::NonDelegatingQueryInterface(iid, out);
}

STDMETHODIMP TestSink::Run(REFERENCE_TIME start) {
    const HRESULT hr = CBaseFilter::Run(start);
    CAutoLock lock(lock_);
    ReportCompletion();
    return hr;
}

STDMETHODIMP TestSink::Stop() {
    const HRESULT hr = CBaseFilter::Stop();
    CAutoLock lock(lock_);
    completionDue_ = false;
    return hr;
}

void TestSink::ReportCompletion() {
    // Needs lock_ held. The exchange comes second, so an end that arrives while paused stays due
    // until Run, and is then reported once.
    if (State() == State_Running && std::exchange(completionDue_, false)) {
        NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
    }
}

std::vector<Frame> TestSink::Frames() const {
    CAutoLock lock(lock_);
    return frames_;
}

std::vector<int> TestSink::Indices() const {
    std::vector<int> indices;
    for (const Frame& frame : Frames()) indices.push_back(frame.Index());
    return indices;
}

int TestSink::EndsOfStream() const {
    CAutoLock lock(lock_);
    return endsOfStream_;
}

bool TestSink::WaitForFrames(std::size_t count) const {
    constexpr DWORD kPatienceMilliseconds = 60000;
    // The unsigned difference stays right when the tick count wraps. The lock is released before
    // the sleep, so that Receive can add frames.
    for (const DWORD start = GetTickCount(); GetTickCount() - start < kPatienceMilliseconds;
         Sleep(1)) {
        CAutoLock lock(lock_);
        if (frames_.size() >= count) return true;
    }
    return false;
}

HRESULT TestSink::Pin::CheckMediaType(const CMediaType& type) {
    return sink_.Accepts(type) ? S_OK : S_FALSE;
}

STDMETHODIMP TestSink::Pin::GetAllocator(IMemAllocator** allocator) {
    return ShareInterface<IMemAllocator>(sink_.Allocator.Get(), allocator);
}

STDMETHODIMP TestSink::Pin::NotifyAllocator(IMemAllocator* allocator, BOOL) {
    return sink_.InsistsOnAllocator && allocator != sink_.Allocator.Get() ? E_FAIL : S_OK;
}

STDMETHODIMP TestSink::Pin::Receive(IMediaSample* sample) {
    if (const HRESULT hr = CheckStreaming(); hr != S_OK) return hr;
    if (const HRESULT hr = sink_.OnFrame ? sink_.OnFrame(sample) : S_OK; hr != S_OK) return hr;
    // The frame is stored before the wait below, so WaitForFrames can see it while Receive still
    // blocks.
    if (sink_.KeepsFrames) {
        CAutoLock lock(sink_.lock_);
        sink_.frames_.push_back(Frame::Read(sample));
    }
    while (sink_.BlocksWhilePaused && sink_.State() == State_Paused && !IsFlushing()) Sleep(1);
    return S_OK;
}

STDMETHODIMP TestSink::Pin::EndOfStream() {
    if (const HRESULT hr = CheckStreaming(); hr != S_OK) return hr;
    if (sink_.OnEnd) sink_.OnEnd();
    CAutoLock lock(sink_.lock_);
    ++sink_.endsOfStream_;
    sink_.completionDue_ = true;
    sink_.ReportCompletion();
    return S_OK;
}

STDMETHODIMP TestSink::Pin::BeginFlush() {
    CBaseInputPin::BeginFlush();
    CAutoLock lock(sink_.lock_);
    // An end from before the flush must not complete the stream that follows.
    sink_.completionDue_ = false;
    return S_OK;
}

STDMETHODIMP TestSink::Pin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME, double) {
    if (sink_.OnSegment) sink_.OnSegment(start);
    return S_OK;
}
