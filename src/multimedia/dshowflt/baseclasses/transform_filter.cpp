#include "src/multimedia/dshowflt/baseclasses/transform_filter.h"

#include "src/multimedia/dshowflt/baseclasses/media/media_sample.h"

CBasePin* CTransformFilter::GetPin(int index) {
    if (index == 0) return &input_;
    return index == 1 ? &output_ : nullptr;
}

STDMETHODIMP CTransformFilter::Stop() {
    CAutoLock filterLock(FilterLock());
    const bool streaming = !IsStopped() && IsFullyConnected();
    // This comes first: it turns new samples away and ends a wait for a buffer, without which the
    // streaming thread might never give up the receive lock.
    const HRESULT hr = CBaseFilter::Stop();
    CAutoLock receiveLock(receiveLock_);
    if (streaming) RETURN_IF_FAILED(StopStreaming());
    return hr;
}

STDMETHODIMP CTransformFilter::Pause() {
    CAutoLock filterLock(FilterLock());
    if (!IsStopped()) return CBaseFilter::Pause();
    if (!IsFullyConnected()) {
        RETURN_IF_FAILED(CBaseFilter::Pause());
        // Nothing will ever arrive, and a renderer downstream would wait for it.
        output_.DeliverEndOfStream();
        return S_OK;
    }
    CAutoLock receiveLock(receiveLock_);
    HRESULT hr = StartStreaming();
    if (SUCCEEDED(hr)) hr = CBaseFilter::Pause();
    if (FAILED(hr)) StopStreaming();
    return hr;
}

HRESULT CTransformFilter::NotifyGraphOnError(HRESULT hr) {
    input_.SetRunTimeError();
    NotifyGraphOfError(hr);
    output_.DeliverEndOfStream();
    return hr;
}

HRESULT CTransformFilter::StartStreaming() {
    ClearErrors();
    return S_OK;
}

HRESULT CTransformFilter::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    ClearErrors();
    return output_.IsConnected() ? output_.DeliverNewSegment(start, stop, rate) : S_OK;
}

HRESULT CTransformFilter::InitializeOutputSample(IMediaSample* input,
                                                 ComPtr<IMediaSample>& output) {
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    const HRESULT timed = input->GetTime(&start, &stop);
    const DWORD flags = (m_bSampleSkipped ? AM_GBF_PREVFRAMESKIPPED : 0) |
                        (input->IsSyncPoint() != S_OK ? AM_GBF_NOTASYNCPOINT : 0);
    RETURN_IF_FAILED(output_.GetDeliveryBuffer(output, flags, SUCCEEDED(timed) ? &start : nullptr,
                                               timed == S_OK ? &stop : nullptr));
    CopySampleProperties(output.Get(), input);
    CopyExtendedProperties(output.Get(), input);
    if (input->IsDiscontinuity() == S_OK) m_bSampleSkipped = false;
    return S_OK;
}

void CTransformFilter::NoteDroppedFrame() {
    m_bSampleSkipped = true;
    if (!m_bQualityChanged.exchange(true)) NotifyEvent(EC_QUALITY_CHANGE, 0, 0);
}
