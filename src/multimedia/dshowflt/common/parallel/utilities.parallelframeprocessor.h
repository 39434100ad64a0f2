// Lets a filter transform one frame for each processor at once, and still deliver them in order.
//
// The processor owns the workers, and an allocator for copies of the input samples, so that the
// upstream filter has its buffer back at once. With one processor, or when either cannot be had,
// the filter works on the streaming thread. All calls come under the filter's receive lock.
#pragma once

#include <optional>

#include "src/multimedia/dshowflt/baseclasses/com/crit_sec.h"
#include "src/multimedia/dshowflt/baseclasses/input_pin.h"
#include "src/multimedia/dshowflt/common/parallel/frame_worker_pool.h"

int GetProcessorCount();

// The part of CParallelFrameProcessor that does not depend on the filter's class.
class FrameProcessorBase {
public:
    HRESULT StopProcessing();
    // Discards every frame in flight, and selects the synchronous delegate.
    void Flush();
    // Delivers every frame in flight.
    void DrainWorkers();

    // Commits `count` buffers like those of the input pin's allocator.
    HRESULT CreateCopyAllocator(CBaseInputPin& input, LONG count);
    HRESULT ReleaseCopyAllocator();
    // Whether a copy of `length` bytes fits. A splitter may enlarge its buffers in mid-stream, and
    // then ours are made anew; if that fails, the processor is left without a pool.
    bool CanCopy(CBaseInputPin& input, std::size_t length);

    // Null while frames are transformed on the streaming thread.
    FrameWorkerPool* Pool() { return pool_ ? &*pool_ : nullptr; }
    IMemAllocator* CopyAllocator() const { return copyAllocator_.Get(); }
    // For the filter's own use: the processor never takes it.
    CCritSec& ProcessorLock() { return lock_; }

    // How many output buffers the filter should ask for: one for each job. It streams with fewer,
    // down to one, but then fewer frames are in work at once.
    LONG BufferCount() const { return bufferCount_; }
    void SetBufferCount(LONG count) { bufferCount_ = count; }
    int ThreadCount() const { return threadCount_; }
    // How many frames may be in flight. A worker that finishes out of turn finds a spare job, and
    // does not wait for the oldest frame to be delivered.
    int QueueDepth() const { return threadCount_ > 1 ? threadCount_ + kSpareJobs : 1; }

    enum DelegateSlot { kWorkerDelegate, kSyncDelegate };
    DelegateSlot DelegateIndex() const { return delegateIndex_; }
    void SetDelegateIndex(DelegateSlot index) { delegateIndex_ = index; }

protected:
    FrameProcessorBase();
    // Too late for workers, which call into the filter: it ends them on its final release.
    ~FrameProcessorBase() { StopProcessing(); }

    HRESULT StartWorkers(CBaseInputPin& input, ITransform& transform);

private:
    static constexpr int kSpareJobs = 2;

    // One for each job, and one for the frame that waits to become one.
    LONG CopyCount() const { return QueueDepth() + 1; }

    const int threadCount_;
    LONG bufferCount_;
    DelegateSlot delegateIndex_ = kWorkerDelegate;
    std::optional<FrameWorkerPool> pool_;
    ComPtr<IMemAllocator> copyAllocator_;
    LONG copySize_ = 0;
    CCritSec lock_;
};

// One of a filter's receive functions, bound to the filter.
template <class T>
struct ReceiveDelegate {
    HRESULT operator()(IMediaSample* sample) const { return (Filter->*Receive)(sample); }

    T* Filter;
    HRESULT (T::*Receive)(IMediaSample*);
};

// A base of the filter class T, which implements ITransform and has AsyncReceive and SyncReceive.
template <class T>
class CParallelFrameProcessor : public FrameProcessorBase {
public:
    // On failure the filter can still stream, synchronously.
    HRESULT StartProcessing() { return StartWorkers(Self().Input(), Self()); }

    ReceiveDelegate<T> Delegate(DelegateSlot index) {
        if (index == kWorkerDelegate && Pool()) return {&Self(), &T::AsyncReceive};
        return {&Self(), &T::SyncReceive};
    }

private:
    T& Self() { return static_cast<T&>(*this); }
};
