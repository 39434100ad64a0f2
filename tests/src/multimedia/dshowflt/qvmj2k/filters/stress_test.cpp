// Random commands to a graph that is streaming through both filters. With QVMJ2K_FULL_STRESS set
// in the environment it runs 10,000 frames and 1,000 commands, and otherwise a tenth of each.
#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "src/multimedia/dshowflt/baseclasses/media/media_sample.h"
#include "tests/src/multimedia/dshowflt/qvmj2k/filters/filter_graph.h"

namespace {

struct Resources {
    static Resources InUse() { return {CountHandles(), CountThreads(), HeapBytes()}; }

    // By trying them, since Wine's GetProcessHandleCount always says zero.
    static int CountHandles() {
        int count = 0;
        DWORD flags = 0;
        for (INT_PTR value = 4; value < 4096; value += 4) {
            count += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags);
        }
        return count;
    }

    static int CountThreads() {
        const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
        THREADENTRY32 entry{};
        entry.dwSize = sizeof entry;
        int count = 0;
        for (BOOL more = Thread32First(snapshot.Get(), &entry); more;
             more = Thread32Next(snapshot.Get(), &entry)) {
            count += entry.th32OwnerProcessID == GetCurrentProcessId();
        }
        return count;
    }

    static long HeapBytes() {
        HANDLE heaps[64];
        long bytes = 0;
        for (const HANDLE heap : std::span(heaps, GetProcessHeaps(std::size(heaps), heaps))) {
            HeapLock(heap);
            for (PROCESS_HEAP_ENTRY entry{}; HeapWalk(heap, &entry);) {
                if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
            }
            HeapUnlock(heap);
        }
        return bytes;
    }

    int Handles;
    int Threads;
    long Heap;
};

class StressRun : FilterGraph {
public:
    explicit StressRun(DWORD processors) : FilterGraph(processors) {
        AddSource(VideoType(MEDIASUBTYPE_RGB24, 48, 32, 24));
        Source->Play(kClipLength, [](int index, IMediaSample* sample) {
            Frame::At(index, Bytes(sample->GetSize(), Shade(index))).WriteTo(sample);
        });
        Sink->KeepsFrames = false;
        Sink->BlocksWhilePaused = true;
        Sink->OnSegment = [this](REFERENCE_TIME start) {
            next_ = static_cast<int>(start / kFrameTime);
            ended_ = false;
        };
        Sink->OnFrame = [this](IMediaSample* sample) { return Check(Frame::Read(sample)); };
        Sink->OnEnd = [this] {
            EXPECT_EQ(next_, kClipLength);
            ended_ = true;
        };
        SetRatio(1);
        EXPECT_EQ(RunThrough(Encoder, Decoder), S_OK);
    }
    ~StressRun() { Graph.Stop(); }

    void Go(int frames, int commands) {
        const std::jthread watchdog([this](std::stop_token stop) { Watch(stop); });
        while ((commands_ < commands || frames_ < frames) && !testing::Test::HasFailure()) {
            Command();
            ++commands_;
            // Now and then no wait, so that the next command meets the start of a stream.
            const int target = frames_ + Random(40) - 8;
            while (Sink->State() == State_Running && frames_ < target && !ended_) Sleep(1);
        }
        EXPECT_TRUE(Graph.Events(EC_ERRORABORT).empty() && Graph.Events(EC_QUALITY_CHANGE).empty());
        std::printf("%d frames, %d commands\n", frames_.load(), commands_.load());
    }

private:
    static constexpr int kClipLength = 200;

    // Far apart for neighbouring frames, so that even a lossy frame can be told from them.
    static BYTE Shade(int index) { return static_cast<BYTE>(index * 37); }
    int Random(int limit) { return static_cast<int>(random_() % limit); }

    HRESULT Check(const Frame& frame) {
        EXPECT_EQ(frame.Index(), next_);
        const auto [darkest, lightest] = std::ranges::minmax(frame.Data);
        EXPECT_NEAR(darkest, Shade(frame.Index()), 2);
        EXPECT_NEAR(lightest, Shade(frame.Index()), 2);
        next_ = frame.Index() + 1;
        ++frames_;
        return S_OK;
    }

    void Command() {
        constexpr ULONG kRatios[] = {1, 5, 18};
        switch (Random(8)) {
        case 0: EXPECT_EQ(Graph.Stop(), S_OK); break;
        case 1: EXPECT_EQ(Graph.Pause(), S_OK); break;
        case 2: SetRatio(kRatios[Random(std::size(kRatios))]); break;
        case 3:
        case 4: Source->Seek(Random(kClipLength)); break;
        default: EXPECT_EQ(Graph.Run(), S_OK);
        }
    }

    void Watch(std::stop_token stop) {
        constexpr DWORD kLimitMilliseconds = 60000;
        DWORD since = GetTickCount();
        for (int seen = 0; !stop.stop_requested(); Sleep(50)) {
            if (std::exchange(seen, commands_) != commands_) since = GetTickCount();
            if (GetTickCount() - since < kLimitMilliseconds) continue;
            std::fprintf(stderr, "Hung after %d commands\n", seen);
            TerminateProcess(GetCurrentProcess(), EXIT_FAILURE);
        }
    }

    std::mt19937 random_{1};
    int next_ = 0;  // The streaming thread's own.
    std::atomic<bool> ended_ = false;
    std::atomic<int> frames_ = 0;
    std::atomic<int> commands_ = 0;
};

class Stress : public testing::TestWithParam<DWORD> {};
WITH_ONE_AND_SEVERAL_WORKERS(Stress);

TEST_P(Stress, KeepsFramesInOrderAndGivesEverythingBack) {
    const int scale = std::getenv("QVMJ2K_FULL_STRESS") ? 10 : 1;
    // The first run loads the platform's libraries and fills its caches, which these two keep.
    const TestGraph apartment;
    const HMODULE module = LoadLibraryA(MODULE_PATH);
    StressRun(GetParam()).Go(50, 20);

    const Resources before = Resources::InUse();
    StressRun(GetParam()).Go(1000 * scale, 100 * scale);
    const Resources after = Resources::InUse();
    std::printf("handles %d -> %d, threads %d -> %d, heap bytes %ld -> %ld\n", before.Handles,
                after.Handles, before.Threads, after.Threads, before.Heap, after.Heap);
    // Wine keeps a handle and a few bytes even of an empty graph, and a lock may get a handle when
    // it is first contended. A leak in any one kind of command would come to far more.
    EXPECT_LE(after.Handles, before.Handles + 4);
    EXPECT_LE(after.Threads, before.Threads);
    EXPECT_LE(after.Heap, before.Heap + 256);
    FreeLibrary(module);
}

}  // namespace
