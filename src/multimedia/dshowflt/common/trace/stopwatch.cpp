/*
 * Measures time from a start mark in performance counter units, and falls back on the tick count
 * when the counter cannot be used. A restart sets the marks for both sources but keeps the time
 * put aside, which is how a pause works. A named stopwatch traces its time on destruction if that
 * exceeds its threshold.
 */
#include "src/multimedia/dshowflt/common/trace/stopwatch.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "src/multimedia/dshowflt/common/system/last_error.h"
#include "src/multimedia/dshowflt/common/system/text.h"
#include "src/multimedia/dshowflt/common/trace/trace.h"

namespace {

constexpr int kSecondMs = 1000;

}  // namespace

CStopwatch::CStopwatch(const char* name, int thresholdMs, HRESULT* result)
    : thresholdMs_(thresholdMs) {
    // The shared log writer holds one, which every module of the family reads the same way.
    static_assert(std::is_standard_layout_v<CStopwatch>);
    static_assert(offsetof(CStopwatch, frequency_) == 8 && offsetof(CStopwatch, start_) == 16);
    static_assert(offsetof(CStopwatch, adjustment_) == 24 &&
                  offsetof(CStopwatch, startTicks_) == 32);
    // The text ends at 36 + 50 = 86, so the threshold is aligned to 88 and ends at 92; the 8-byte
    // alignment of the counts rounds the size up to 96.
    static_assert(offsetof(CStopwatch, text_) == 36 && offsetof(CStopwatch, thresholdMs_) == 88);
    static_assert(sizeof(CStopwatch) == 96);
    const HRESULT hr = RestartNamed(name);
    if (result) *result = hr;
}

CStopwatch::~CStopwatch() {
    if (name_) TraceElapsedIfOver(thresholdMs_, name_.get());
}

bool CStopwatch::ReadCountsSinceStart(std::int64_t& counts) const {
    LARGE_INTEGER now;
    if (!UsesCounter() || !QueryPerformanceCounter(&now)) return false;
    counts = now.QuadPart - start_;
    return true;
}

std::int64_t CStopwatch::GetElapsedMs() const {
    std::int64_t counts = 0;
    if (!ReadCountsSinceStart(counts)) {
        // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to
        // 0x00000100 is 512 ms.
        return GetTickCount() - startTicks_ + static_cast<DWORD>(adjustment_);
    }
    // At 10,000,000 counts a second, 25,000,000 counts give 2500 ms. The cap lets callers narrow
    // the result to 32 bits.
    return std::min<std::int64_t>((counts + adjustment_) * kSecondMs / frequency_, INT32_MAX);
}

const char* CStopwatch::FormatElapsed(std::int64_t milliseconds) {
    const auto value = static_cast<std::uint32_t>(milliseconds);
    // 7 gives "007ms", and 61005 gives "61.005s".
    if (value < kSecondMs) return FormatText(text_, "%03dms", value);
    return FormatText(text_, "%d.%03ds", value / kSecondMs, value % kSecondMs);
}

HRESULT CStopwatch::Restart() {
    startTicks_ = GetTickCount();
    // Cleared first, so that a failed query below leaves the stopwatch running on the ticks just
    // taken.
    start_ = kNoCounter;
    LARGE_INTEGER value;
    if (frequency_ == 0) {
        if (!QueryPerformanceFrequency(&value)) return HResultFromLastError();
        frequency_ = value.QuadPart;
    }
    if (!QueryPerformanceCounter(&value)) return HResultFromLastError();
    start_ = value.QuadPart;
    return S_OK;
}

HRESULT CStopwatch::RestartNamed(const char* name) {
    char* copy = nullptr;
    if (name) {
        const std::size_t size = std::strlen(name) + 1;
        copy = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, size));
        if (!copy) return E_OUTOFMEMORY;
        std::memcpy(copy, name, size);
    }
    // Replaced only once the copy exists: a failed allocation keeps the old name, and `name` may
    // point into it.
    name_.reset(copy);
    return Restart();
}

HRESULT CStopwatch::Accumulate() {
    std::int64_t counts = 0;
    // The start mark stays where it is, so this time counts twice until Restart moves the mark.
    adjustment_ += ReadCountsSinceStart(counts) ? counts : GetTickCount() - startTicks_;
    return S_OK;
}

void CStopwatch::AddElapsed(int milliseconds) {
    startTicks_ -= milliseconds;
    if (!UsesCounter()) return;
    start_ -= milliseconds * frequency_ / kSecondMs;
    // A start of exactly -1 would read as having no counter; moving it to 0 costs one count.
    if (start_ == kNoCounter) start_ = 0;
}

void CStopwatch::TraceElapsedIfOver(int thresholdMs, const char* format) {
    const auto elapsed = static_cast<std::int32_t>(GetElapsedMs());
    if (elapsed > thresholdMs) Trace(format, FormatElapsed(elapsed));
}

void TraceIfOver(const CStopwatch& stopwatch, int thresholdMs, const char* format, ...) {
    if (stopwatch.GetElapsedMs() <= thresholdMs) return;
    va_list arguments;
    va_start(arguments, format);
    TraceV(format, arguments);
    va_end(arguments);
}
