#include "src/multimedia/dshowflt/common/parallel/frame_worker_pool.h"

#include <algorithm>
#include <iterator>
#include <new>

void cFrameWorker::Step() {
    TransformSample job;
    jobs_.Pop(job);
    if (job.Number < 0) return;
    job.Result = transform_.ProcessFrame(job.Input.Get(), job.Output.Get());
    job.Input.Reset();
    results_.PushBack(std::move(job));
}

int FrameWorkerPool::Start(int threadCount, int queueDepth, ITransform& transform) try {
    if (threadCount < 1 || queueDepth < 1) return -1;
    Reset();
    threadCount_ = threadCount;
    transform_ = &transform;
    // The queue needs a count for every worker, or a stop could not wake them all.
    jobs_.emplace(std::max(queueDepth, threadCount));
    results_.emplace(queueDepth);
    finished_.resize(queueDepth);
    return Restart();
} catch (const std::bad_alloc&) {
    Reset();
    return -1;
}

int FrameWorkerPool::Restart() try {
    nextToDeliver_ = nextToSubmit_ = 0;
    if (jobs_ && results_) {
        for (int i = 0; i < threadCount_; ++i) {
            if (!workers_.emplace_back(*jobs_, *results_, *transform_).Start()) workers_.pop_back();
        }
    }
    if (!workers_.empty()) return 0;
    Reset();
    return -1;
} catch (const std::bad_alloc&) {
    Reset();
    return -1;
}

void FrameWorkerPool::StopWorkers() {
    if (workers_.empty()) return;
    stopping_ = true;
    for (cFrameWorker& worker : workers_) worker.RequestStop();
    jobs_->WakeConsumers();
    for (cFrameWorker& worker : workers_) worker.WaitUntilIdle();
    workers_.clear();
    jobs_->Clear();
    ReleaseFinished();
    stopping_ = false;
}

void FrameWorkerPool::Reset() {
    StopWorkers();
    jobs_.reset();
    results_.reset();
    finished_.clear();
    nextToDeliver_ = nextToSubmit_ = threadCount_ = 0;
}

void FrameWorkerPool::ReleaseFinished() {
    while (results_ && !results_->IsEmpty()) CollectResult();
    std::ranges::fill(finished_, TransformSample());
}

void FrameWorkerPool::MakeRoom() {
    if (Outstanding() >= std::ssize(finished_)) DeliverReady(true);
}

int FrameWorkerPool::Submit(ComPtr<IMediaSample> output, ComPtr<IMediaSample> input) {
    if (!output || !input || workers_.empty()) return -1;
    MakeRoom();
    if (!jobs_->Push({nextToSubmit_, std::move(input), std::move(output)})) return -1;
    ++nextToSubmit_;
    return 0;
}

void FrameWorkerPool::CollectResult() {
    TransformSample job;
    results_->PopFront(job);
    if (job.Number >= 0) SlotOf(job.Number) = std::move(job);
}

int FrameWorkerPool::DeliverReady(bool wait) {
    if (workers_.empty() || Outstanding() == 0) return wait;
    TransformSample& next = SlotOf(nextToDeliver_);
    while (next.Number < 0 && (wait || !results_->IsEmpty())) CollectResult();
    if (next.Number < 0) {
        return std::ranges::any_of(finished_, [](const auto& job) { return job.Number >= 0; });
    }
    const TransformSample job = std::exchange(next, {});
    ++nextToDeliver_;
    transform_->DeliverFrame(job.Output.Get(), job.Result);
    return 0;
}

int FrameWorkerPool::Drain(int rounds) {
    for (; rounds > 0 && Outstanding() > 0 && !IsStopping(); --rounds) DeliverReady(true);
    return 0;
}
