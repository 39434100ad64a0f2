/*
 * Checks the frame worker pool and the blocking containers by themselves, without a filter or a
 * graph. The pool tests submit numbered samples to two workers, and the gates of the transform
 * decide which frame finishes when. Delivery takes place on the test's thread, inside DeliverReady
 * and Drain, so a test can compare the delivered frames step by step, and the count of free
 * samples shows what the pool still holds. The container tests run the same code on both
 * containers through two helpers that hide their different method names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <numeric>
#include <set>
#include <thread>
#include <vector>

#include "src/multimedia/dshowflt/common/parallel/frame_worker_pool.h"
#include "tests/src/multimedia/dshowflt/kit/sample_leak_check.h"

namespace {

using namespace std::chrono_literals;

// Samples of the platform's allocator, each known by its number.
class Samples {
public:
    explicit Samples(LONG count) {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        CreateComObject(CLSID_MemoryAllocator, IID_IMemAllocator, allocator_);
        ALLOCATOR_PROPERTIES request{count, 16, 1, 0};
        ALLOCATOR_PROPERTIES granted{};
        allocator_->SetProperties(&request, &granted);
        allocator_->Commit();
    }
    ~Samples() {
        allocator_->Decommit();
        // The allocator is a COM object and must be released before COM is shut down on this
        // thread.
        allocator_.Reset();
        CoUninitialize();
    }

    ComPtr<IMediaSample> Take(int number) {
        ComPtr<IMediaSample> sample;
        // Without a free buffer this fails at once, where a wait could hang the test.
        EXPECT_EQ(allocator_->GetBuffer(sample.Put(), nullptr, nullptr, AM_GBF_NOWAIT), S_OK);
        const std::lock_guard lock(lock_);
        // The allocator hands the same samples out again, so a new number replaces the one from an
        // earlier use.
        numbers_[sample.Get()] = number;
        return sample;
    }
    int NumberOf(IMediaSample* sample) {
        // The workers look numbers up while the test's thread may be taking further samples.
        const std::lock_guard lock(lock_);
        return numbers_.at(sample);
    }
    // How many could be taken now.
    int Free() { return FreeBuffers(*allocator_.Get()); }

private:
    ComPtr<IMemAllocator> allocator_;
    std::mutex lock_;
    std::map<IMediaSample*, int> numbers_;
};

// Holds each frame until the test lets it go or the pool stops, and notes what is delivered.
class GatedTransform final : public ITransform {
public:
    GatedTransform(Samples& samples, const FrameWorkerPool& pool)
        : samples_(samples), pool_(pool) {}

    HRESULT ProcessFrame(IMediaSample* input, IMediaSample*) override {
        // Frame 3 has output sample 6 and input copy 7, and halving either gives 3.
        const int number = samples_.NumberOf(input) / 2;
        std::unique_lock lock(lock_);
        ++started_;
        changed_.notify_all();
        // Watching for the stop lets a worker leave although its gate is closed. Nothing signals
        // the condition when the pool stops, hence the wait of one millisecond at a time.
        while (!open_.contains(number) && !everything_ && !pool_.IsStopping()) {
            changed_.wait_for(lock, 1ms);
        }
        ++finished_;
        changed_.notify_all();
        return S_OK;
    }
    HRESULT DeliverFrame(IMediaSample* output, HRESULT) override {
        delivered_.push_back(samples_.NumberOf(output) / 2);
        return S_OK;
    }

    void Open(int number) {
        const std::lock_guard lock(lock_);
        open_.insert(number);
        changed_.notify_all();
    }
    void OpenAll() {
        const std::lock_guard lock(lock_);
        everything_ = true;
        changed_.notify_all();
    }
    void WaitUntil(int started, int finished) {
        std::unique_lock lock(lock_);
        // Both counts run from the start of the test, and a restart of the pool doesn't reset
        // them.
        changed_.wait(lock, [&] { return started_ >= started && finished_ >= finished; });
    }
    const std::vector<int>& Delivered() const { return delivered_; }

private:
    Samples& samples_;
    const FrameWorkerPool& pool_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::set<int> open_;
    bool everything_ = false;
    int started_ = 0;
    int finished_ = 0;
    std::vector<int> delivered_;  // Only the delivering thread, which is the test's.
};

// Frame n has output sample 2n and input copy 2n + 1.
class WorkerPool : public testing::Test {
protected:
    int Submit(int frame) {
        return pool_.Submit(samples_.Take(2 * frame), samples_.Take(2 * frame + 1));
    }
    void SetUp() override { ASSERT_EQ(pool_.Start(2, 4, transform_), 0); }
    void TearDown() override {
        // Opens the gates first, so that the workers can finish whatever a test has left behind
        // them.
        transform_.OpenAll();
        // The workers must have stopped before the members are destroyed, as they use the
        // transform, which goes first.
        pool_.Reset();
    }

    // Eight samples are enough for four frames. Declared first, they outlive the pool and the
    // transform, which both work with them.
    Samples samples_{8};
    FrameWorkerPool pool_;
    GatedTransform transform_{samples_, pool_};
};

TEST_F(WorkerPool, RefusesAJobWithoutBothSamples) {
    EXPECT_EQ(pool_.Submit(nullptr, samples_.Take(1)), -1);
    EXPECT_EQ(pool_.Submit(samples_.Take(0), nullptr), -1);
    EXPECT_EQ(pool_.Outstanding(), 0);
    // The sample that did come with a refused job must have been given back as well.
    EXPECT_EQ(samples_.Free(), 8);
}

TEST_F(WorkerPool, DeliversAFrameThatFinishedEarlyOnlyAfterThoseBeforeIt) {
    ASSERT_EQ(Submit(0), 0);
    ASSERT_EQ(Submit(1), 0);
    transform_.Open(1);
    // Until the pool has seen frame 1 among the finished ones.
    while (pool_.DeliverReady(false) != 1) Sleep(1);
    EXPECT_EQ(transform_.Delivered(), std::vector<int>{});

    transform_.Open(0);
    // Both frames are finished now, yet the next call delivers frame 0 alone, and frame 1 needs
    // another.
    transform_.WaitUntil(2, 2);
    pool_.DeliverReady(true);
    EXPECT_EQ(transform_.Delivered(), std::vector{0});
    pool_.DeliverReady(false);
    EXPECT_EQ(transform_.Delivered(), (std::vector{0, 1}));
    EXPECT_EQ(pool_.Outstanding(), 0);
}

TEST_F(WorkerPool, DrainDeliversEveryOutstandingFrameInOrder) {
    // With nothing outstanding, draining succeeds at once.
    EXPECT_EQ(pool_.Drain(100), 0);
    for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(Submit(frame), 0);
    // The gates open in reverse. Two workers hold frames 0 and 1, so frame 2 starts when one of
    // them is free, and frame 0 may well finish last.
    transform_.Open(2);
    transform_.Open(1);
    transform_.Open(0);
    EXPECT_EQ(pool_.Drain(100), 0);
    EXPECT_EQ(transform_.Delivered(), (std::vector{0, 1, 2}));
    EXPECT_EQ(samples_.Free(), 8);
}

// Frame 0 is finished, 1 and 2 are in work, and 3 waits behind them.
TEST_F(WorkerPool, ARestartReleasesEverySampleAndNumbersFromZeroAgain) {
    for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(Submit(frame), 0);
    transform_.Open(0);
    transform_.WaitUntil(3, 1);
    ASSERT_EQ(Submit(3), 0);

    pool_.StopWorkers();
    // Four frames with two samples each make eight: the finished one, the two in work and the
    // waiting one are all released, and none is delivered.
    EXPECT_EQ(samples_.Free(), 8);
    EXPECT_EQ(transform_.Delivered(), std::vector<int>{});
    EXPECT_EQ(pool_.Restart(), 0);
    EXPECT_EQ(pool_.Outstanding(), 0);

    // If the pool still waited for a frame from before the restart, this one would not be
    // delivered.
    ASSERT_EQ(Submit(0), 0);
    transform_.Open(0);
    pool_.Drain(100);
    EXPECT_EQ(transform_.Delivered(), std::vector{0});
}

template <class Container>
void Put(Container& container, int value) {
    // The branch is chosen at compile time by the methods that the container has: Push here,
    // PushBack otherwise.
    if constexpr (requires { container.Push(value); }) {
        ASSERT_TRUE(container.Push(value));
    } else {
        container.PushBack(value);
    }
}

template <class Container>
int Take(Container& container) {
    // The tests put in no negative number, so a result of -1 means that nothing was taken.
    int value = -1;
    if constexpr (requires { container.Pop(value); }) {
        container.Pop(value);
    } else {
        container.PopFront(value);
    }
    return value;
}

template <class Container>
class BlockingContainer : public testing::Test {};
using Containers =
    testing::Types<Utilities::cAsyncBlockQueue<int>, Utilities::cAsyncBlockList<int>>;
TYPED_TEST_SUITE(BlockingContainer, Containers);

TYPED_TEST(BlockingContainer, HoldsProducersBackWhileFullAndHandsEachItemOnOnce) {
    constexpr int kPerProducer = 500;
    TypeParam container(2);
    Put(container, 0);
    Put(container, 1);
    auto third = std::async(std::launch::async, [&] { Put(container, 2); });
    // The container holds two items, so the third Put has to wait until one is taken.
    EXPECT_EQ(third.wait_for(100ms), std::future_status::timeout);
    EXPECT_EQ(Take(container), 0);
    // Once this returns the third item is inside, and the two takes below can't block.
    third.get();
    EXPECT_EQ(Take(container), 1);
    EXPECT_EQ(Take(container), 2);

    std::vector<int> taken;
    std::mutex lock;
    {
        // The threads join at the end of this block, so the list is complete before it is sorted.
        std::vector<std::jthread> threads;
        for (int producer = 0; producer < 3; ++producer) {
            threads.emplace_back([&, producer] {
                // The producers put in 0 to 499, 500 to 999 and 1000 to 1499, so no value occurs
                // twice and each can be traced.
                for (int i = 0; i < kPerProducer; ++i) Put(container, producer * kPerProducer + i);
            });
            threads.emplace_back([&] {
                // The three consumers take as many items as the producers put in, so no thread is
                // left waiting.
                for (int i = 0; i < kPerProducer; ++i) {
                    const int value = Take(container);
                    std::lock_guard{lock}, taken.push_back(value);
                }
            });
        }
    }
    // The consumers note their items in no fixed order. After sorting, a lost or doubled item
    // shows as a difference.
    std::ranges::sort(taken);
    std::vector<int> all(3 * kPerProducer);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(taken, all);
}

TYPED_TEST(BlockingContainer, AConsumerThatIsWokenWithNothingFindsItsElementUntouched) {
    TypeParam container(2);
    auto woken = std::async(std::launch::async, [&] { return Take(container); });
    // Gives the consumer time to block on the empty container before it is woken.
    EXPECT_EQ(woken.wait_for(50ms), std::future_status::timeout);
    container.WakeConsumers();
    EXPECT_EQ(woken.get(), -1);
    // The free slot that the empty take gave back was one too many, and changed nothing.
    Put(container, 7);
    Put(container, 8);
    EXPECT_EQ(Take(container), 7);
    EXPECT_EQ(Take(container), 8);
}

}  // namespace
