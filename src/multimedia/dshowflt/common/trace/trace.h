// Trace lines in the manner of printf, for the debugger and the log file that the modules of a
// process share. Any thread may call. The calls never fail, and cost one test while tracing is off.
//
// Only a text that begins with a line feed starts a new line and gets the prefixes.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "src/multimedia/dshowflt/common/trace/code_names.h"

enum TraceFlag : std::uint32_t {
    kTraceToFile = 0x01,
    kTraceTime = 0x02,
    kTraceThreadId = 0x04,
    kTraceOn = 0x08,           // Without it nothing is traced.
    kTraceDigitGroups = 0x10,  // FormatLargeNumber writes groups of digits, not byte units.
    kTraceHandleCount = 0x20,
    kTraceToDebugger = 0x40,
};

inline constexpr std::size_t kTraceLineSize = 2048;  // With the NUL. A longer line is cut.

// This module's switches.
inline constinit std::atomic<std::uint32_t> TraceFlags = kTraceDigitGroups;

// Read when the module attaches to the shared log; modules with the same path share a writer.
inline constinit wchar_t TraceLogPath[MAX_PATH] = L"c:\\ZEPHTrace.txt";

inline bool IsTracing() {
    return TraceFlags.load(std::memory_order_relaxed) & kTraceOn;
}

[[gnu::format(gnu_printf, 1, 2)]] void Trace(const char* format, ...);
void TraceV(const char* format, va_list arguments);
[[gnu::format(gnu_printf, 3, 4)]] void TraceAt(int line, const char* file, const char* format, ...);
void TraceErrorText(const char* text, int line, const char* file);

// Returns `hr`, so that a failing path traces and returns in one statement.
HRESULT TraceHResult(HRESULT hr, int line, const char* file);
void TraceHResultWithThreadId(HRESULT hr, int line, const char* file);

// Reaches the debugger, with time and thread, even while tracing is off.
[[gnu::format(gnu_printf, 1, 2)]] void TraceForced(const char* format, ...);
// Also writes the shared log's pending text to the file, even while tracing is off.
[[gnu::format(gnu_printf, 1, 2)]] void TraceAndFlush(const char* format, ...);

// GetHResultName, or the empty text while tracing is off.
const char* GetHResultNameIfTracing(HRESULT hr);

// Sends a finished text, with its prefixes, to the outputs that the flags select.
void TraceOutput(const char* text, std::uint32_t flags = TraceFlags);
void TraceToLog(const char* text);

// Lets go of the shared log. Call it when the module may unload: a module that has used the log
// stays loaded until then.
void ReleaseModuleTraceLink();
