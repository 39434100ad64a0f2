// Elapsed milliseconds from the performance counter, or from the tick count where there is none.
// A stopwatch takes no lock.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

class CStopwatch {
public:
    // The name is a format with one %s. A stopwatch that has one traces its elapsed time through it
    // when it is destroyed after more than `thresholdMs`.
    explicit CStopwatch(const char* name = nullptr, int thresholdMs = -1,
                        HRESULT* result = nullptr);
    ~CStopwatch();

    std::int64_t GetElapsedMs() const;
    // These two return the stopwatch's own text, which the next call replaces.
    const char* GetElapsedText() { return FormatElapsed(GetElapsedMs()); }
    const char* FormatElapsed(std::int64_t milliseconds);

    // Starts again from the time that Accumulate has put aside.
    HRESULT Restart();
    HRESULT RestartNamed(const char* name);
    // Puts the time since the start aside: with a later Restart, this makes a pause.
    HRESULT Accumulate();
    void AddElapsed(int milliseconds);

    // The format takes the elapsed time as its one %s.
    void TraceElapsedIfOver(int thresholdMs, const char* format);

private:
    struct NameDeleter {
        void operator()(char* name) const { HeapFree(GetProcessHeap(), 0, name); }
    };
    static constexpr std::int64_t kNoCounter = -1;

    bool UsesCounter() const { return frequency_ != 0 && start_ != kNoCounter; }
    bool ReadCountsSinceStart(std::int64_t& counts) const;

    std::unique_ptr<char, NameDeleter> name_;
    std::int64_t frequency_ = 0;
    std::int64_t start_ = kNoCounter;
    std::int64_t adjustment_ = 0;  // In counts, or in milliseconds without the counter.
    DWORD startTicks_ = 0;
    char text_[50] = {};
    int thresholdMs_;
};

[[gnu::format(gnu_printf, 3, 4)]] void TraceIfOver(const CStopwatch& stopwatch, int thresholdMs,
                                                   const char* format, ...);
