/*
 * Puts the prefixes that the flags select in front of a trace text that starts a new line, and
 * passes a continuation through untouched. The time comes from the wall clock once, at the first
 * request, and from a stopwatch after that, so later changes to the system clock do not disturb
 * it. The time state is shared by all threads under one lock.
 */
#include "src/multimedia/dshowflt/common/trace/trace_prefix.h"

#include <optional>
#include <span>

#include "src/multimedia/dshowflt/baseclasses/com/crit_sec.h"
#include "src/multimedia/dshowflt/common/system/text.h"
#include "src/multimedia/dshowflt/common/trace/exit_lock.h"
#include "src/multimedia/dshowflt/common/trace/stopwatch.h"

namespace {

constexpr int kSecondMs = 1000;
constexpr int kMinuteMs = 60 * kSecondMs;
constexpr int kHourMs = 60 * kMinuteMs;
constexpr int kDayMs = 24 * kHourMs;
constexpr int kBurstGapMs = 100;  // A longer silence is shown as a blank line.
constexpr int kMaxLineBreaks = 24;

[[gnu::init_priority(kTraceInitPriority)]] CCritSec timeLock;  // Guards the three below.
[[gnu::init_priority(kTraceInitPriority)]] CStopwatch g_TraceTimeBase;
constinit std::optional<int> baseTime;
constinit std::optional<int> lastLineTime;

// At exit the lock is free unless its holder has died, and then it guards nothing.
void AppendTime(std::span<char> line) {
    const ExitSafeLock lock(timeLock);
    // This takes timeLock a second time on the same thread, which a critical section allows.
    // Holding it throughout keeps another thread from slipping in between the reading and the
    // update of lastLineTime.
    int time = GetTraceTimeOfDay();
    if (lastLineTime && time - *lastLineTime > kBurstGapMs) ExtendText(line, "\n");
    lastLineTime = time;

    if (time > kDayMs) {
        ExtendText(line, "+%dd ", time / kDayMs);
        time %= kDayMs;
    }
    ExtendText(line, "%02d:%02d:%02d.%03d: ", time / kHourMs, time % kHourMs / kMinuteMs,
               time % kMinuteMs / kSecondMs, time % kSecondMs);
}

}  // namespace

int GetTraceTimeOfDay() {
    const ExitSafeLock lock(timeLock);
    if (!baseTime) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        g_TraceTimeBase.Restart();
        baseTime = now.wHour * kHourMs + now.wMinute * kMinuteMs + now.wSecond * kSecondMs +
                   now.wMilliseconds;
        return *baseTime;
    }
    const std::int64_t time = *baseTime + g_TraceTimeBase.GetElapsedMs();
    // One day at most is taken off; AppendTime splits any further days from the result.
    return static_cast<int>(time >= kDayMs ? time - kDayMs : time);
}

int GetHandleCount() {
    DWORD count = 0;
    return GetProcessHandleCount(GetCurrentProcess(), &count) ? static_cast<int>(count) : -1;
}

const char* FormatTracePrefix(char* out, std::size_t size, const char* text, std::uint32_t flags) {
    if (!out || size == 0 || !text || *text != '\n') return text;
    const std::span line(out, size);
    // The caller's buffer may be uninitialised, and ExtendText needs an existing text to add to.
    line.front() = '\0';
    for (int breaks = 0; *text == '\n' && breaks < kMaxLineBreaks; ++breaks, ++text) {
        ExtendText(line, "\r\n");
    }
    if (flags & kTraceTime) AppendTime(line);
    if (flags & kTraceHandleCount) ExtendText(line, "%4d ", GetHandleCount());
    if (flags & kTraceThreadId) ExtendText(line, "%08lx: ", GetCurrentThreadId());
    // The text goes in as an argument, so percent signs in it stay as they are. Line feeds beyond
    // the first 24 are still in it, unconverted.
    return ExtendText(line, "%s", text);
}
