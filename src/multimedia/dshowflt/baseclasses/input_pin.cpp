#include "src/multimedia/dshowflt/baseclasses/input_pin.h"

HRESULT CBaseInputPin::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (iid == IID_IMemInputPin) return GetInterface<IMemInputPin>(this, out);
    return CBasePin::NonDelegatingQueryInterface(iid, out);
}

STDMETHODIMP CBaseInputPin::BeginFlush() {
    flushing_ = true;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::EndFlush() {
    runTimeError_ = flushing_ = false;
    return S_OK;
}

HRESULT CBaseInputPin::Active() {
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator** allocator) {
    if (!allocator) return E_POINTER;
    *allocator = nullptr;
    ComPtr<IMemAllocator> current = allocator_.Get();
    if (!current) {
        RETURN_IF_FAILED(CreateComObject(CLSID_MemoryAllocator, IID_IMemAllocator, current));
        allocator_.Set(current);
    }
    *allocator = current.Detach();
    return S_OK;
}

STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL) {
    if (!allocator) return E_POINTER;
    allocator_.Set(ComPtr(allocator));
    return S_OK;
}

STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) {
    if (!samples || !processed) return E_POINTER;
    for (*processed = 0; *processed < count; ++*processed) {
        if (const HRESULT hr = Receive(samples[*processed]); hr != S_OK) return hr;
    }
    return S_OK;
}

HRESULT CBaseInputPin::CheckStreaming() const {
    if (Filter().IsStopped()) return VFW_E_WRONG_STATE;
    if (flushing_) return S_FALSE;
    return runTimeError_ ? VFW_E_RUNTIME_ERROR : S_OK;
}

HRESULT CBaseInputPin::PassNotify(const Quality& quality) {
    ComPtr<IQualityControl> target(QualitySink());
    if (!target) target = QueryAs<IQualityControl>(GetConnected().Get(), IID_IQualityControl);
    return target ? target->Notify(&Filter(), quality) : VFW_E_NOT_FOUND;
}
