// Numbers, states and events as short texts for trace lines. A result belongs to the calling thread
// and, unless stated, outlasts its next three calls of the same function.
#pragma once

#include <dshow.h>

#include <cstdint>

const char* GetDllReasonName(DWORD reason);

// A text that these three make up lasts until the next call.
const char* GetFilterStateName(int state);
const char* GetDvdDomainName(int domain);
const char* FormatEventParams(long code, LONG_PTR first, LONG_PTR second);

const char* FormatDouble(double value);
const char* FormatInt64(std::int64_t value);
const char* FormatUInt64(std::uint64_t value);
const char* FormatVariant(const VARIANT& value);
const char* FormatSocketEvents(long events);

// Empty while tracing is off. Sixteen results last at a time.
const char* FormatMilliseconds(std::int64_t milliseconds);
// The same for a reference time, with names for the two values that stand for "no limit".
const char* FormatReferenceTime(REFERENCE_TIME time);
// In groups of digits or as a size in bytes, as kTraceDigitGroups says. Eight last at a time.
const char* FormatLargeNumber(std::int64_t value);

inline constexpr REFERENCE_TIME kTicksPerMillisecond = 10'000;
