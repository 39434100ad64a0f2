#include "src/multimedia/dshowflt/baseclasses/output_pin.h"

#include <algorithm>
#include <cstdint>
#include <limits>

bool FitsOneAllocation(const ALLOCATOR_PROPERTIES& properties) {
    const std::int64_t each =
        std::int64_t{properties.cbBuffer} + properties.cbPrefix + properties.cbAlign;
    return each <= std::numeric_limits<LONG>::max() / std::max<LONG>(properties.cBuffers, 1);
}

HRESULT CBaseOutputPin::CheckConnect(IPin* peer) {
    RETURN_IF_FAILED(CBasePin::CheckConnect(peer));
    return peer->QueryInterface(IID_IMemInputPin, receiver_.PutVoid());
}

void CBaseOutputPin::BreakConnect() {
    allocator_.Set(nullptr);
    receiver_.Reset();
}

HRESULT CBaseOutputPin::DecideAllocator() {
    ALLOCATOR_PROPERTIES request{};
    if (FAILED(receiver_->GetAllocatorRequirements(&request))) request = {};
    request.cbAlign = std::max<LONG>(request.cbAlign, 1);

    ComPtr<IMemAllocator> allocator;
    if (SUCCEEDED(receiver_->GetAllocator(allocator.Put())) && allocator &&
        SUCCEEDED(TryAllocator(allocator, request))) {
        return S_OK;
    }
    RETURN_IF_FAILED(CreateComObject(CLSID_MemoryAllocator, IID_IMemAllocator, allocator));
    return TryAllocator(allocator, request);
}

HRESULT CBaseOutputPin::TryAllocator(const ComPtr<IMemAllocator>& allocator,
                                     ALLOCATOR_PROPERTIES request) {
    RETURN_IF_FAILED(DecideBufferSize(allocator.Get(), request));
    RETURN_IF_FAILED(receiver_->NotifyAllocator(allocator.Get(), FALSE));
    allocator_.Set(allocator);
    return S_OK;
}

HRESULT CBaseOutputPin::Active() {
    flushing_ = decommittedForFlush_ = false;
    const auto allocator = allocator_.Get();
    return allocator ? allocator->Commit() : VFW_E_NO_ALLOCATOR;
}

HRESULT CBaseOutputPin::Inactive() {
    decommittedForFlush_ = false;
    const auto allocator = allocator_.Get();
    return allocator ? allocator->Decommit() : VFW_E_NO_ALLOCATOR;
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(ComPtr<IMediaSample>& sample, DWORD flags,
                                          REFERENCE_TIME* start, REFERENCE_TIME* stop) {
    const auto allocator = allocator_.Get();
    if (!allocator) return VFW_E_NOT_CONNECTED;
    // Set before the flush is looked at, so that either we see the flush or it sees us.
    waitingForBuffer_ = true;
    const HRESULT hr =
        flushing_ ? VFW_E_WRONG_STATE : allocator->GetBuffer(sample.Put(), start, stop, flags);
    waitingForBuffer_ = false;
    return hr;
}

LONG CBaseOutputPin::BufferSize() const {
    ALLOCATOR_PROPERTIES properties{};
    const auto allocator = allocator_.Get();
    return allocator && SUCCEEDED(allocator->GetProperties(&properties)) ? properties.cbBuffer : 0;
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* sample) {
    return receiver_ ? receiver_->Receive(sample) : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverEndOfStream() {
    const auto peer = GetConnected();
    return peer ? peer->EndOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
    const auto peer = GetConnected();
    if (!peer) return VFW_E_NOT_CONNECTED;
    flushing_ = true;
    const HRESULT hr = peer->BeginFlush();
    EndBufferWait();
    return hr;
}

// A flushed filter should let go of its buffers, which ends our wait for one. If it keeps them,
// only decommitting will; a renderer may drop its surfaces on that, so it is the last resort.
void CBaseOutputPin::EndBufferWait() {
    constexpr DWORD kGraceMilliseconds = 100;
    const DWORD start = GetTickCount();
    while (waitingForBuffer_ && GetTickCount() - start < kGraceMilliseconds) Sleep(1);
    if (waitingForBuffer_) decommittedForFlush_ = SUCCEEDED(allocator_.Get()->Decommit());
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
    const auto peer = GetConnected();
    if (!peer) return VFW_E_NOT_CONNECTED;
    const HRESULT committed = decommittedForFlush_ ? allocator_.Get()->Commit() : S_OK;
    flushing_ = decommittedForFlush_ = false;
    RETURN_IF_FAILED(peer->EndFlush());
    return committed;
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    const auto peer = GetConnected();
    return peer ? peer->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}

void CBaseOutputPin::ReportTransformError(HRESULT hr) {
    OutputDebugStringA("\nCBaseOutputPin::OnError - calling NotifyGraphOnError");
    Filter().NotifyGraphOnError(hr);
}
