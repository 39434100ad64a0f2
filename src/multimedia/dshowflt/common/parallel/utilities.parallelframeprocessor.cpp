#include "src/multimedia/dshowflt/common/parallel/utilities.parallelframeprocessor.h"

#include <algorithm>

#include "src/multimedia/dshowflt/baseclasses/output_pin.h"
#include "src/multimedia/dshowflt/common/trace/trace.h"

namespace {

constexpr int kMaxWorkers = 16;
constexpr int kDrainRounds = 100;
static_assert(kDrainRounds >= kMaxWorkers);

int MaxProcessorCount() {
    constexpr int kTracedLine = 363;  // Readers of the log know the message by this place.
    const int count = GetProcessorCount();
    if (count >= 1 && count <= kMaxWorkers) return count;
    TraceErrorText("\n MaxProcessorCount problem", kTracedLine, "utilities.parallelframeprocessor");
    return 1;
}

HRESULT GetAllocatorProperties(CBaseInputPin& input, ALLOCATOR_PROPERTIES& properties) {
    ComPtr<IMemAllocator> allocator;
    RETURN_IF_FAILED(input.GetAllocator(allocator.Put()));
    return allocator->GetProperties(&properties);
}

}  // namespace

int GetProcessorCount() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return static_cast<int>(info.dwNumberOfProcessors);
}

FrameProcessorBase::FrameProcessorBase()
    : threadCount_(MaxProcessorCount()), bufferCount_(QueueDepth()) {}

HRESULT FrameProcessorBase::StartWorkers(CBaseInputPin& input, ITransform& transform) {
    StopProcessing();
    delegateIndex_ = kWorkerDelegate;
    if (ThreadCount() <= 1) return S_OK;
    RETURN_IF_FAILED(CreateCopyAllocator(input, CopyCount()));
    if (pool_.emplace().Start(ThreadCount(), QueueDepth(), transform) == 0) return S_OK;
    StopProcessing();
    return E_FAIL;
}

HRESULT FrameProcessorBase::StopProcessing() {
    pool_.reset();
    return ReleaseCopyAllocator();
}

void FrameProcessorBase::Flush() {
    delegateIndex_ = kSyncDelegate;
    if (!pool_) return;
    pool_->StopWorkers();
    if (pool_->Restart() != 0) StopProcessing();
}

void FrameProcessorBase::DrainWorkers() {
    if (pool_) pool_->Drain(kDrainRounds);
}

HRESULT FrameProcessorBase::CreateCopyAllocator(CBaseInputPin& input, LONG count) {
    ReleaseCopyAllocator();
    ALLOCATOR_PROPERTIES request{};
    RETURN_IF_FAILED(GetAllocatorProperties(input, request));
    request.cBuffers = count;
    request.cbAlign = std::max<LONG>(request.cbAlign, 1);
    if (request.cbBuffer <= 0) return VFW_E_SIZENOTSET;
    if (!FitsOneAllocation(request)) return E_OUTOFMEMORY;

    ComPtr<IMemAllocator> allocator;
    ALLOCATOR_PROPERTIES granted{};
    RETURN_IF_FAILED(CreateComObject(CLSID_MemoryAllocator, IID_IMemAllocator, allocator));
    RETURN_IF_FAILED(allocator->SetProperties(&request, &granted));
    RETURN_IF_FAILED(allocator->Commit());
    copyAllocator_ = allocator;
    copySize_ = request.cbBuffer;
    return S_OK;
}

HRESULT FrameProcessorBase::ReleaseCopyAllocator() {
    if (copyAllocator_) copyAllocator_->Decommit();
    copyAllocator_.Reset();
    copySize_ = 0;
    return S_OK;
}

bool FrameProcessorBase::CanCopy(CBaseInputPin& input, std::size_t length) {
    const auto fits = [length](LONG size) { return std::cmp_less_equal(length, size); };
    if (fits(copySize_)) return true;
    ALLOCATOR_PROPERTIES now{};
    if (FAILED(GetAllocatorProperties(input, now)) || !fits(now.cbBuffer)) return false;
    DrainWorkers();
    if (FAILED(CreateCopyAllocator(input, CopyCount()))) StopProcessing();
    return fits(copySize_);
}
