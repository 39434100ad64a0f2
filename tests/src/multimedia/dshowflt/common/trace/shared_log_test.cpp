#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "src/multimedia/dshowflt/common/system/buffer.h"
#include "src/multimedia/dshowflt/common/trace/trace_link.h"
#include "tests/src/multimedia/dshowflt/common/trace/trace_hosts.h"
#include "tests/src/multimedia/dshowflt/common/trace/tracer.h"
#include "tests/src/multimedia/dshowflt/host/child_process.h"
#include "tests/src/multimedia/dshowflt/host/module_image.h"

namespace {

const std::string kMark = "\xEF\xBB\xBF";

// The writer as every module of the family lays it out, made by hand as another module would.
// It ends where a page that cannot be touched begins.
class ForeignWriter {
public:
    struct Layout {
        CRITICAL_SECTION Section;
        DWORD Owner;
        LONG Count;
        void* Pending;
        struct {
            char* Name;
            LONGLONG Frequency, Start, Adjustment;
            DWORD StartTicks;
            char Text[50];
            int Threshold;
        } LastWrite;
        LONG References;
        HANDLE TimerQueue, Timer;
        const void* TimerOwner;
        LONG Busy;
        BOOL PathFixUpAllowed;
        LONG Dropped;
    };

    explicit ForeignWriter(const std::filesystem::path& log) {
        InitializeCriticalSection(&writer_.Section);
        QueryPerformanceFrequency(reinterpret_cast<LARGE_INTEGER*>(&writer_.LastWrite.Frequency));
        QueryPerformanceCounter(reinterpret_cast<LARGE_INTEGER*>(&writer_.LastWrite.Start));
        writer_.LastWrite.StartTicks = GetTickCount();
        writer_.LastWrite.Threshold = -1;
        writer_.References = 1;
        writer_.PathFixUpAllowed = TRUE;

        mapping_.Reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                          2 * sizeof(void*), SharedMappingName(log).c_str()));
        auto** word = static_cast<Layout**>(MapViewOfFile(mapping_.Get(), FILE_MAP_WRITE, 0, 0, 0));
        *word = &writer_;
        UnmapViewOfFile(word);
    }
    ~ForeignWriter() {
        DeleteCriticalSection(&writer_.Section);
        VirtualFree(pages_, 0, MEM_RELEASE);
        DeleteTimerQueueEx(ownQueue_, INVALID_HANDLE_VALUE);
    }

    const Layout& operator*() const { return writer_; }

    // With a queue of its own, no module starts a timer for it.
    void KeepOwnTimer() { writer_.TimerQueue = ownQueue_; }
    // As if another thread held the lock, to TryLock.
    void SeemHeld(bool held) { writer_.Owner = held ? GetCurrentThreadId() ^ 0x4 : 0; }

    // As another module's Append would.
    void Queue(const char* text) {
        auto* buffer = new CHeapBuffer;
        buffer->Append(text, std::strlen(text));
        writer_.Pending = buffer;
    }
    void Lock() {
        EnterCriticalSection(&writer_.Section);
        writer_.Owner = GetCurrentThreadId();
        ++writer_.Count;
    }
    void Unlock() {
        if (--writer_.Count == 0) writer_.Owner = 0;
        LeaveCriticalSection(&writer_.Section);
    }
    CRITICAL_SECTION* Section() { return &writer_.Section; }

private:
    static constexpr std::size_t kPage = 4096;
    static Layout& PlaceAtEnd(void* pages) {
        DWORD before = 0;
        VirtualProtect(static_cast<BYTE*>(pages) + kPage, kPage, PAGE_NOACCESS, &before);
        return *new (static_cast<BYTE*>(pages) + kPage - sizeof(Layout)) Layout{};
    }

    void* const pages_ = VirtualAlloc(nullptr, 2 * kPage, MEM_COMMIT, PAGE_READWRITE);
    Layout& writer_ = PlaceAtEnd(pages_);
    UniqueHandle mapping_;
    const HANDLE ownQueue_ = CreateTimerQueue();
};

constexpr DWORD kEventPatienceMs = 10'000;

// The calls of this program come to its hooks too, which therefore ask the system by name.
template <typename Function>
Function* System(const char* name) {
    return reinterpret_cast<Function*>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name)));
}

// While it lives, the module's first write to a file waits for Resume, and from then on a wait for
// the watched lock is announced. One at a time.
class WriteGate {
public:
    explicit WriteGate(HMODULE module, CRITICAL_SECTION* watched = nullptr)
        : write_(module, "WriteFile", Write), enter_(module, "EnterCriticalSection", Enter) {
        for (HANDLE event : {writing_.Get(), resumed_.Get(), lockWanted_.Get()}) ResetEvent(event);
        paused_.clear();
        watching_ = false;
        watched_ = watched;
    }

    bool WaitUntilWriting() const {
        return WaitForSingleObject(writing_.Get(), kEventPatienceMs) == WAIT_OBJECT_0;
    }
    void Resume() const {
        watching_ = true;
        SetEvent(resumed_.Get());
    }
    HANDLE LockWanted() const { return lockWanted_.Get(); }

private:
    static BOOL WINAPI Write(HANDLE file, const void* bytes, DWORD size, DWORD* written,
                             OVERLAPPED* overlapped) {
        if (!paused_.test_and_set()) {
            SetEvent(writing_.Get());
            WaitForSingleObject(resumed_.Get(), INFINITE);
        }
        return writeFile_(file, bytes, size, written, overlapped);
    }
    static void WINAPI Enter(CRITICAL_SECTION* section) {
        if (watching_ && section == watched_) SetEvent(lockWanted_.Get());
        enterCriticalSection_(section);
    }

    static inline decltype(&WriteFile) const writeFile_ = System<decltype(WriteFile)>("WriteFile");
    static inline decltype(&EnterCriticalSection) const enterCriticalSection_ =
        System<decltype(EnterCriticalSection)>("EnterCriticalSection");

    static UniqueHandle NewEvent() {
        return UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    }
    static inline const UniqueHandle writing_ = NewEvent(), resumed_ = NewEvent(),
                                     lockWanted_ = NewEvent();
    static inline std::atomic_flag paused_;
    static inline std::atomic<bool> watching_ = false;
    static inline std::atomic<CRITICAL_SECTION*> watched_ = nullptr;
    const ReplacedImport write_, enter_;
};

// Counts the timer queues that a module makes, and keeps how it asks to be told of their deletion.
class TimerQueueWatch {
public:
    explicit TimerQueueWatch(HMODULE module)
        : make_(module, "CreateTimerQueue", Make), delete_(module, "DeleteTimerQueueEx", Delete) {
        made_ = 0;
        completions_.clear();
    }

    int Made() const { return made_; }
    const std::vector<HANDLE>& Completions() const { return completions_; }

private:
    static HANDLE WINAPI Make() {
        ++made_;
        return CreateTimerQueue();
    }
    static BOOL WINAPI Delete(HANDLE queue, HANDLE completion) {
        completions_.push_back(completion);
        return DeleteTimerQueueEx(queue, completion);
    }

    static inline std::atomic<int> made_;
    static inline std::vector<HANDLE> completions_;
    const ReplacedImport make_, delete_;
};

// The host that exits while a thread is stuck in a trace call.
int RunExitingHost(const std::filesystem::path& log, const std::string& where) {
    return RunTraceHost("exiting_host.exe", log, where);
}

class SharedLog : public testing::Test {
protected:
    SharedLog() { std::filesystem::remove_all(path_); }
    ~SharedLog() override { std::filesystem::remove_all(path_); }

    std::string Log() const { return Contents(path_); }
    bool TimerWrites(const std::string& ending) const {
        for (int tries = 0; tries < 400 && !Log().ends_with(ending); ++tries) Sleep(50);
        return Log().ends_with(ending);
    }

    // Named for the test, so that a death test's child finds the same file.
    const std::filesystem::path path_ = std::filesystem::absolute(
        std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".log");
};

TEST_F(SharedLog, TwoModulesShareOneWriterAndEitherMayGoFirst) {
    Tracer first("first_tracer.dll", path_);
    Tracer second("second_tracer.dll", path_);
    first.Line("one");
    second.Line("two");
    first.Line("three");

    // The first module made the writer, its buffer and its timer.
    first.Release();
    EXPECT_EQ(Log(), kMark + "\r\none\r\ntwo\r\nthree");
    first.Free();
    EXPECT_EQ(GetModuleHandleA("first_tracer.dll"), nullptr);

    second.Line("four");
    EXPECT_TRUE(TimerWrites("four"));
    second.Release();
    second.Free();
    EXPECT_EQ(Log(), kMark + "\r\none\r\ntwo\r\nthree\r\nfarewell\r\nfour\r\nfarewell");
}

TEST_F(SharedLog, AModuleLeavesNoThreadOfItsTimerBehind) {
    Tracer tracer("first_tracer.dll", path_);
    const TimerQueueWatch watch(tracer.Module());
    tracer.Line("one");
    // And a static made after that line says goodbye first as the module unloads.
    tracer.SayGoodbyeFirst();
    // When the module lets go, the thread of its queue has ended: the process may end at once.
    tracer.Release();
    EXPECT_EQ(watch.Completions(), std::vector{INVALID_HANDLE_VALUE});
    // An unloading module starts no timer, whose thread could start only after the module had gone.
    tracer.Free();
    EXPECT_EQ(watch.Made(), 1);
    EXPECT_EQ(watch.Completions().size(), 1);
    EXPECT_EQ(Log(), kMark + "\r\none\r\ngoodbye\r\nfarewell");
}

TEST_F(SharedLog, NoLineIsLostWhileModulesComeAndGo) {
    constexpr int kLines = 300;
    Tracer tracers[] = {{"first_tracer.dll", path_}, {"second_tracer.dll", path_}};
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&tracer = tracers[thread % 2], thread] {
            for (int line = 0; line < kLines; ++line) {
                tracer.Line(std::to_string(thread) + " " + std::to_string(line));
                if (line % 50 == 49) tracer.Release();
            }
        });
    }
    threads.clear();

    std::istringstream log(Log().substr(kMark.size()));
    std::vector<int> next(4);
    for (int thread, line; log >> thread >> line;) ASSERT_EQ(line, next.at(thread)++);
    EXPECT_EQ(next, std::vector(4, kLines));
    for (Tracer& tracer : tracers) tracer.Free();
}

TEST_F(SharedLog, AModuleThatIsNeverReleasedWritesItsLinesAtExit) {
    const auto traceAndExit = [this] {
        Tracer tracer("first_tracer.dll", path_);
        tracer.Line("early");
        tracer.Free();
        // The timer would now call into the void if the module had gone.
        if (TimerWrites("early")) tracer.Line("late");
        ExitProcess(0);
    };
    EXPECT_EXIT(traceAndExit(), testing::ExitedWithCode(0), "");
    EXPECT_EQ(Log(), kMark + "\r\nearly\r\nlate\r\nfarewell");
}

TEST_F(SharedLog, ExitsAtOnceThoughAThreadDiedTracing) {
    const std::string farewells = kMark + "\r\nfarewell\r\nfarewell";
    // Stuck in the writer as it grows the text, the thread leaves the text whole without its line.
    EXPECT_EQ(RunExitingHost(path_, "append"), 0);
    EXPECT_EQ(Log(), farewells);
    std::filesystem::remove(path_);
    // Stuck in the time prefix, it holds up no other line.
    EXPECT_EQ(RunExitingHost(path_, "prefix"), 0);
    EXPECT_TRUE(std::regex_match(Log(), std::regex(kMark + R"((\r\n([\d:.]{12}: )?farewell){2})")))
        << Log();
    // Stuck in a flush that has made the file, it leaves the file open to no one else, and its
    // write for the exit to finish: as it writes, as the open returns the file to it, and as it
    // closes the file after its write.
    for (const char* where : {"write", "open", "close"}) {
        std::filesystem::remove(path_);
        EXPECT_EQ(RunExitingHost(path_, where), 0);
        EXPECT_EQ(Log(), kMark + "\r\nstuck\r\nfarewell\r\nfarewell") << where;
    }
}

TEST_F(SharedLog, TimesTheLastWriteUnderTheWritersLock) {
    ForeignWriter writer(path_);
    writer.Queue("line");
    CTraceWriterLink link;
    const WriteGate gate(GetModuleHandleW(nullptr), writer.Section());
    const UniqueHandle flushed(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::jthread flusher([&] {
        link.Flush(path_.c_str());
        SetEvent(flushed.Get());
    });

    ASSERT_TRUE(gate.WaitUntilWriting());
    writer.Lock();
    const LONGLONG start = (*writer).LastWrite.Start;
    gate.Resume();
    // The flush either waits for the lock or restarts the stopwatch without it.
    const HANDLE ends[] = {gate.LockWanted(), flushed.Get()};
    EXPECT_EQ(WaitForMultipleObjects(2, ends, FALSE, kEventPatienceMs), WAIT_OBJECT_0);
    EXPECT_EQ((*writer).LastWrite.Start, start);
    writer.Unlock();
    flusher.join();
    EXPECT_EQ(Log(), kMark + "line");
}

TEST_F(SharedLog, LinksMeetInTheNamedMapping) {
    CTraceWriterLink first, second;
    CTraceWriter* writer = first.Attach(path_.c_str(), kTraceWriterVersion);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(second.Attach(path_.c_str(), kTraceWriterVersion), writer);

    const UniqueHandle mapping(
        OpenFileMappingW(FILE_MAP_READ, FALSE, SharedMappingName(path_).c_str()));
    auto* word =
        static_cast<void* const volatile*>(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(word, nullptr);
    first.Close();
    EXPECT_EQ(first.Attach(path_.c_str(), kTraceWriterVersion), nullptr);
    EXPECT_EQ(+*word, writer);
    second.Release();
    EXPECT_EQ(+*word, nullptr);
}

TEST_F(SharedLog, TracesThroughAWriterThatAnotherModuleMade) {
    const ForeignWriter writer(path_);
    Tracer tracer("first_tracer.dll", path_);
    tracer.Line("through");
    EXPECT_EQ((*writer).References, 2);
    EXPECT_NE((*writer).Pending, nullptr);
    tracer.Release();
    EXPECT_EQ(Log(), kMark + "\r\nthrough");
    EXPECT_EQ((*writer).References, 1);
    EXPECT_EQ((*writer).Pending, nullptr);
    EXPECT_EQ((*writer).TimerQueue, nullptr);
    tracer.Free();
}

TEST_F(SharedLog, AppendsToAnOldFileWithWindowsLineEndings) {
    std::ofstream(path_) << "old ";
    CTraceWriterLink link;
    link.Append(path_.c_str(), "a\nb\rc\r\nd");
    link.Flush(path_.c_str());
    EXPECT_EQ(Log(), "old a\r\nb\r\nc\r\nd");
}

TEST_F(SharedLog, MovesIntoAFolderThatHasItsName) {
    std::filesystem::create_directory(path_);
    CTraceWriterLink().Append(path_.c_str(), "inside");
    EXPECT_EQ(Contents(path_ / path_.filename()), kMark + "inside");
}

// Its first line comes from a static destructor.
TEST_F(SharedLog, AModuleThatFirstTracesAsItUnloadsIsFreedAtOnce) {
    EXPECT_EQ(RunTraceHost("tracing_host.exe", path_, "unload"), 0);
    EXPECT_EQ(Log(), kMark + "\r\nfarewell");
}

TEST_F(SharedLog, AModuleLeavesNothingOfItsOwnInTheWriter) {
    ForeignWriter writer(path_);
    writer.KeepOwnTimer();
    Tracer first("first_tracer.dll", path_);
    Tracer second("second_tracer.dll", path_);
    first.Line("one");
    // Its last flush gives up, and leaves the text that it began.
    writer.SeemHeld(true);
    first.Release();
    writer.SeemHeld(false);
    const std::filesystem::path elsewhere = path_.string() + ".elsewhere";
    first.TraceInto(elsewhere);
    first.Free();
    second.Line("two");
    second.Release();
    EXPECT_EQ(Log(), kMark + "\r\none\r\ntwo");
    second.Free();
    std::filesystem::remove(elsewhere);
}

// Keeps the watched block, and notes that it was freed.
class FreeWatch {
public:
    FreeWatch(HMODULE module, const void* watched) : free_(module, "HeapFree", Free) {
        watched_ = watched;
        freed_ = false;
    }
    bool Freed() const { return freed_; }

private:
    static BOOL WINAPI Free(HANDLE heap, DWORD flags, void* block) {
        if (block != watched_) return HeapFree(heap, flags, block);
        freed_ = true;
        return TRUE;
    }

    static inline std::atomic<const void*> watched_;
    static inline std::atomic<bool> freed_;
    const ReplacedImport free_;
};

TEST_F(SharedLog, NoReleaseFreesTheWriterWhileAnotherWrites) {
    Tracer first("first_tracer.dll", path_);
    Tracer second("second_tracer.dll", path_);
    first.Line("one");
    second.Line("two");
    const FreeWatch watch(second.Module(), SharedWriter(path_));
    {
        const WriteGate gate(first.Module());
        std::jthread releasing([&] { first.Release(); });
        ASSERT_TRUE(gate.WaitUntilWriting());
        second.Release();
        EXPECT_FALSE(watch.Freed());
        gate.Resume();
    }
    EXPECT_TRUE(Log().starts_with(kMark + "\r\none\r\ntwo")) << Log();
    first.Free();
    second.Free();
}

TEST_F(SharedLog, TextWaitsWhileOthersHaveTheFileOpen) {
    CTraceWriterLink link;
    link.Append(path_.c_str(), "zero");
    link.Flush(path_.c_str());
    {
        // As another process or module does while it writes.
        const UniqueHandle held(CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
        ASSERT_NE(held.Get(), INVALID_HANDLE_VALUE);
        link.Append(path_.c_str(), "\none");
        link.Flush(path_.c_str());
    }
    link.Append(path_.c_str(), "\ntwo");
    link.Flush(path_.c_str());
    EXPECT_EQ(Log(), kMark + "zero\r\none\r\ntwo");
}

// Counts this program's calls that allocate or grow a block on the process heap.
class GrowthCount {
public:
    GrowthCount() { count_ = 0; }
    int Count() const { return count_; }

private:
    static LPVOID WINAPI Allocate(HANDLE heap, DWORD flags, SIZE_T size) {
        ++count_;
        return heapAlloc_(heap, flags, size);
    }
    static LPVOID WINAPI Grow(HANDLE heap, DWORD flags, LPVOID block, SIZE_T size) {
        ++count_;
        return heapReAlloc_(heap, flags, block, size);
    }

    static inline decltype(&HeapAlloc) const heapAlloc_ = System<decltype(HeapAlloc)>("HeapAlloc");
    static inline decltype(&HeapReAlloc) const heapReAlloc_ =
        System<decltype(HeapReAlloc)>("HeapReAlloc");
    static inline std::atomic<int> count_;
    const ReplacedImport allocate_{GetModuleHandleW(nullptr), "HeapAlloc", Allocate};
    const ReplacedImport grow_{GetModuleHandleW(nullptr), "HeapReAlloc", Grow};
};

TEST_F(SharedLog, AnAppendCostsWhatItsOwnLineCosts) {
    constexpr int kLines = 10'000;
    const std::string line = "\n" + std::string(98, 'x');
    CTraceWriterLink link;
    const GrowthCount growth;
    for (int count = 0; count < kLines; ++count) link.Append(path_.c_str(), line.c_str());
    // The text is copied a few times over, not once for each line. A flush between two lines
    // starts a new text, of which there are at most two in this time.
    EXPECT_LE(growth.Count(), 2 * std::log2(kLines * line.size()));
    link.Flush(path_.c_str());
    EXPECT_EQ(Log().size(), kMark.size() + kLines * (line.size() + 1));
}

// As log viewers open it: to read, letting others read and write it, but not delete it.
UniqueHandle OpenAsAViewer(const std::filesystem::path& log) {
    return AdoptFileHandle(CreateFileW(log.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       0, nullptr));
}

TEST_F(SharedLog, AViewerSeesEveryLineAsItComes) {
    CTraceWriterLink link;
    link.Append(path_.c_str(), "zero");
    link.Flush(path_.c_str());
    std::string expected = kMark + "zero";
    {
        const UniqueHandle viewer = OpenAsAViewer(path_);
        ASSERT_TRUE(viewer);
        link.Append(path_.c_str(), "\none");
        link.Flush(path_.c_str());
        expected += "\r\none";
        EXPECT_EQ(Log(), expected);
        // And the lines of a module that goes while the viewer stays.
        for (int line = 0; line < 300; ++line) {
            const std::string text = "\nline " + std::to_string(line);
            link.Append(path_.c_str(), text.c_str());
            expected += "\r" + text;
        }
        link.Release();
        EXPECT_EQ(Log(), expected);
    }
    // And one may open it while a line is being written.
    const WriteGate gate(GetModuleHandleW(nullptr));
    std::jthread writing([&] {
        link.Append(path_.c_str(), "\ntwo");
        link.Flush(path_.c_str());
    });
    ASSERT_TRUE(gate.WaitUntilWriting());
    EXPECT_TRUE(OpenAsAViewer(path_));
    gate.Resume();
    writing.join();
    EXPECT_EQ(Log(), expected + "\r\ntwo");
}

// The last release of the writer, which takes its text with it unless it is kept.
TEST_F(SharedLog, TextOfTheLastReleaseWaitsForTheFile) {
    CTraceWriterLink link;
    link.Append(path_.c_str(), "zero");
    link.Release();
    {
        const UniqueHandle held = AdoptFileHandle(CreateFileW(
            path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        link.Append(path_.c_str(), "\none");
        const ULONGLONG start = GetTickCount64();
        link.Release();
        EXPECT_LT(GetTickCount64() - start, 3000u);
    }
    link.Append(path_.c_str(), "\ntwo");
    link.Release();
    EXPECT_EQ(Log(), kMark + "zero\r\none\r\ntwo");
}

// Lines that outgrow the bound wait for the file while it can be had, and are dropped, and counted,
// where it cannot.
TEST_F(SharedLog, TextThatCannotBeWrittenIsBoundedAndWhatIsDroppedIsCounted) {
    CTraceWriterLink link;
    const std::string line = "\n" + std::string(999, 'x');
    const std::size_t kept = kMaxPendingText / (line.size() + 1);
    constexpr int kDropped = 5;
    const auto traceMoreThanFits = [&] {
        for (std::size_t count = 0; count < kept + kDropped; ++count) {
            link.Append(path_.c_str(), line.c_str());
        }
    };
    traceMoreThanFits();
    link.Flush(path_.c_str());
    EXPECT_EQ(std::ranges::count(Log(), 'x'), (kept + kDropped) * (line.size() - 1));
    {
        const UniqueHandle held = AdoptFileHandle(CreateFileW(
            path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        traceMoreThanFits();
    }
    link.Flush(path_.c_str());
    link.Append(path_.c_str(), "\nlast");
    link.Flush(path_.c_str());
    const std::string log = Log();
    EXPECT_EQ(std::ranges::count(log, 'x'), (2 * kept + kDropped) * (line.size() - 1));
    const std::string end =
        "\r" + line + "\r\n5 lines dropped: the log could not be written\r\nlast";
    EXPECT_TRUE(log.ends_with(end)) << log.substr(log.size() - std::min(log.size(), end.size()));
}

TEST_F(SharedLog, LogsWhoseNamesDifferOutsideTheCodePageHaveAWriterEach) {
    std::filesystem::create_directory(path_);
    const std::filesystem::path logs[] = {path_ / L"fm-\u0416.log", path_ / L"fm-\u0429.log"};
    char narrow[2][MAX_PATH];
    for (int log = 0; log < 2; ++log) {
        WideCharToMultiByte(CP_ACP, 0, logs[log].c_str(), -1, narrow[log], MAX_PATH, nullptr,
                            nullptr);
    }
    ASSERT_STREQ(narrow[0], narrow[1]) << "the code page has both letters";
    Tracer first("first_tracer.dll", logs[0]);
    Tracer second("second_tracer.dll", logs[1]);
    first.Line("first");
    second.Line("second");
    first.Release();
    second.Release();
    EXPECT_EQ(Contents(logs[0]), kMark + "\r\nfirst");
    EXPECT_EQ(Contents(logs[1]), kMark + "\r\nsecond");
    first.Free();
    second.Free();
}

}  // namespace
