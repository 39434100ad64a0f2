// What stands before the text of a trace line: line breaks, time of day, handle count and thread.
// Any thread may call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "src/multimedia/dshowflt/common/trace/trace.h"

// The earliest place among a module's static constructors that is open to a program.
inline constexpr int kTraceInitPriority = 101;

// The line in `out`, cut to `size`; or `text` itself when it does not begin with a line feed.
const char* FormatTracePrefix(char* out, std::size_t size, const char* text,
                              std::uint32_t flags = TraceFlags);

// Milliseconds since midnight. The clock is read once; later times are measured from then.
int GetTraceTimeOfDay();

// The process's open handles, or -1 when they cannot be counted.
int GetHandleCount();
