/*
 * Passes calls on the two pins to the filter that owns them, after the locking and state checks
 * that each call needs. Samples and the end of the stream go through under the receive lock, while
 * flushes take the filter lock instead and can therefore overtake a sample in progress. A newly
 * agreed type is stored in the pin before the filter hears of it. The output pin depends on the
 * input pin, which must be connected first and through which seeking and unhandled quality
 * messages go upstream.
 */
#include "src/multimedia/dshowflt/baseclasses/transform_pins.h"

#include "src/multimedia/dshowflt/baseclasses/transform_filter.h"

CTransformInputPin::CTransformInputPin(CTransformFilter& filter)
    : CBaseInputPin(filter), transform_(filter) {}

STDMETHODIMP CTransformInputPin::Receive(IMediaSample* sample) {
    if (!sample) return E_POINTER;
    CAutoLock lock(transform_.ReceiveLock());
    if (const HRESULT hr = CheckStreaming(); hr != S_OK) return hr;
    if (!transform_.IsFullyConnected()) return VFW_E_NOT_CONNECTED;
    const HRESULT hr = transform_.Receive(sample);
    // A sample that a flush cut short is no failure, at which a source would abort the graph.
    return FAILED(hr) && IsFlushing() ? S_FALSE : hr;
}

STDMETHODIMP CTransformInputPin::EndOfStream() {
    // Waits for a sample in progress, so that the end of the stream cannot overtake it.
    CAutoLock lock(transform_.ReceiveLock());
    const HRESULT hr = CheckStreaming();
    return hr == S_OK ? transform_.EndOfStream() : hr;
}

STDMETHODIMP CTransformInputPin::BeginFlush() {
    // The receive lock must not be taken here: a Receive that waits for an output buffer holds it,
    // and may need this very flush to be released.
    CAutoLock lock(transform_.FilterLock());
    if (!transform_.IsFullyConnected()) return VFW_E_NOT_CONNECTED;
    CBaseInputPin::BeginFlush();
    return transform_.BeginFlush();
}

STDMETHODIMP CTransformInputPin::EndFlush() {
    CAutoLock lock(transform_.FilterLock());
    const HRESULT hr = transform_.IsFullyConnected() ? transform_.EndFlush() : VFW_E_NOT_CONNECTED;
    // The reverse of BeginFlush: downstream is ready again before the input lets samples in. This
    // runs even without a full connection, or the pin would go on flushing.
    CBaseInputPin::EndFlush();
    return hr;
}

STDMETHODIMP CTransformInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop,
                                            double rate) {
    return transform_.NewSegment(start, stop, rate);
}

HRESULT CTransformInputPin::CheckMediaType(const CMediaType& type) {
    if (const HRESULT hr = transform_.CheckInputType(type); hr != S_OK) return hr;
    // While stopped, the filter can reconnect its output to suit any input.
    if (transform_.IsStopped() || !transform_.Output().IsConnected()) return S_OK;
    CMediaType output;
    // The type found is discarded, as this is a trial. S_FALSE passes too, since a changed output
    // type can travel with the next delivered frame.
    return SUCCEEDED(transform_.FindOutputTypeFor(type, output)) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CTransformInputPin::SetMediaType(const CMediaType& type) {
    // This comes first because the filter derives the output type for a reconnection from the
    // input pin's current type.
    RETURN_IF_FAILED(SetCurrentMediaType(type));
    return transform_.SetMediaType(PINDIR_INPUT, type);
}

CTransformOutputPin::CTransformOutputPin(CTransformFilter& filter)
    : CBaseOutputPin(filter), transform_(filter) {}

HRESULT CTransformOutputPin::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (!out || (iid != IID_IMediaSeeking && iid != IID_IMediaPosition)) {
        return CBaseOutputPin::NonDelegatingQueryInterface(iid, out);
    }
    *out = nullptr;
    CAutoLock lock(seekingLock_);
    // Under the lock, two first callers cannot create an object each.
    if (!seeking_) RETURN_IF_FAILED(CreateSeekingPassThrough());
    return seeking_->QueryInterface(iid, out);
}

HRESULT CTransformOutputPin::CreateSeekingPassThrough() {
    ComPtr<IUnknown> inner;
    // COM lets an aggregated object be created only through IUnknown. That inner IUnknown is the
    // one to keep, as a query on it reaches the object itself and not the pin.
    RETURN_IF_FAILED(CoCreateInstance(CLSID_SeekingPassThru, GetOwner(), CLSCTX_INPROC_SERVER,
                                      IID_IUnknown, inner.PutVoid()));
    const auto passThrough = QueryAs<ISeekingPassThru>(inner.Get(), IID_ISeekingPassThru);
    if (!passThrough) return E_NOINTERFACE;
    RETURN_IF_FAILED(passThrough->Init(FALSE, &transform_.Input()));
    // Kept only once initialised, so that after a failure the next query starts afresh.
    seeking_ = inner;
    return S_OK;
}

STDMETHODIMP CTransformOutputPin::Notify(IBaseFilter*, Quality quality) {
    return transform_.AlterQuality(quality) == S_OK ? S_OK : transform_.Input().PassNotify(quality);
}

HRESULT CTransformOutputPin::CheckConnect(IPin* peer) {
    return transform_.Input().IsConnected() ? CBaseOutputPin::CheckConnect(peer) : E_UNEXPECTED;
}

HRESULT CTransformOutputPin::CheckMediaType(const CMediaType& type) {
    if (!transform_.Input().IsConnected()) return E_INVALIDARG;
    return transform_.CheckTransform(transform_.Input().CurrentMediaType(), type);
}

HRESULT CTransformOutputPin::GetMediaType(int position, CMediaType& type) {
    return transform_.GetMediaType(position, type);
}

HRESULT CTransformOutputPin::SetMediaType(const CMediaType& type) {
    RETURN_IF_FAILED(SetCurrentMediaType(type));
    return transform_.SetMediaType(PINDIR_OUTPUT, type);
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* allocator,
                                              ALLOCATOR_PROPERTIES& request) {
    return transform_.DecideBufferSize(allocator, request);
}
