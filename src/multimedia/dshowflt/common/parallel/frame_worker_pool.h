// Transforms frames on worker threads, and hands them back in the order in which they came.
//
// One thread at a time calls the pool: the one that holds the filter's receive lock. No more jobs
// are outstanding than the queue is deep, so neither a worker nor Submit ever finds its container
// full, however many buffers the allocators have.
#pragma once

#include <dshow.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <optional>
#include <vector>

#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"
#include "src/multimedia/dshowflt/common/parallel/utilities.asyncqueue.h"
#include "src/multimedia/dshowflt/common/parallel/utilities.thread.h"

// One job.
struct TransformSample {
    std::int64_t Number = -1;    // Counts from zero; -1 is no job.
    ComPtr<IMediaSample> Input;  // A copy of the received sample, held until it is processed.
    ComPtr<IMediaSample> Output;
    HRESULT Result = S_OK;
};

class ITransform {
public:
    // Runs on the workers, for several frames at once.
    virtual HRESULT ProcessFrame(IMediaSample* input, IMediaSample* output) = 0;
    // Runs on the thread that calls the pool, once for each frame and in their order.
    virtual HRESULT DeliverFrame(IMediaSample* output, HRESULT result) = 0;

protected:
    ~ITransform() = default;
};

class cFrameWorker final : public Utilities::cThread {
public:
    using JobQueue = Utilities::cAsyncBlockQueue<TransformSample>;
    using ResultList = Utilities::cAsyncBlockList<TransformSample>;

    cFrameWorker(JobQueue& jobs, ResultList& results, ITransform& transform)
        : jobs_(jobs), results_(results), transform_(transform) {}
    ~cFrameWorker() override { Stop(); }

private:
    void Step() override;

    JobQueue& jobs_;
    ResultList& results_;
    ITransform& transform_;
};

// Start, Restart and Submit return 0, or -1 on failure.
class FrameWorkerPool {
public:
    ~FrameWorkerPool() { Reset(); }

    // Succeeds if at least one of the threads can be created.
    int Start(int threadCount, int queueDepth, ITransform& transform);
    // Ends the threads, and releases every sample without delivering it.
    void StopWorkers();
    // After StopWorkers: new threads, and job numbers from zero again.
    int Restart();
    void Reset();

    // Delivers frames until one more job may be outstanding.
    void MakeRoom();
    int Submit(ComPtr<IMediaSample> output, ComPtr<IMediaSample> input);
    // Delivers the next frame if it has finished or, with `wait`, as soon as it does. Returns 1
    // when it looked for that frame among finished ones, or waited, and delivered nothing.
    int DeliverReady(bool wait);
    // Waits for and delivers the outstanding frames, at most `rounds` of them.
    int Drain(int rounds);
    void ReleaseFinished();

    std::int64_t Outstanding() const { return nextToSubmit_ - nextToDeliver_; }
    bool IsStopping() const { return stopping_; }

private:
    TransformSample& SlotOf(std::int64_t number) { return finished_[number % finished_.size()]; }
    void CollectResult();

    std::int64_t nextToDeliver_ = 0;
    std::int64_t nextToSubmit_ = 0;
    int threadCount_ = 0;
    ITransform* transform_ = nullptr;
    std::optional<cFrameWorker::JobQueue> jobs_;
    std::optional<cFrameWorker::ResultList> results_;
    std::vector<TransformSample> finished_;  // Collected results; a slot for each job in flight.
    std::list<cFrameWorker> workers_;
    std::atomic<bool> stopping_ = false;
};
