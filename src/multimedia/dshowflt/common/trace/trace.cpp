#include "src/multimedia/dshowflt/common/trace/trace.h"

#include "src/multimedia/dshowflt/common/system/text.h"
#include "src/multimedia/dshowflt/common/trace/trace_link.h"
#include "src/multimedia/dshowflt/common/trace/trace_prefix.h"

namespace {

constexpr std::uint32_t kForcedFlags = kTraceOn | kTraceToDebugger | kTraceTime | kTraceThreadId;

// Made before and destroyed after the module's other statics, which may trace.
[[gnu::init_priority(kTraceInitPriority)]] CTraceWriterLink moduleLink;

// The loader calls the module's callbacks of thread storage before its entry point, which destroys
// its statics: so the destructor of every static finds the module unloading, whenever it was made.
void NTAPI NoteDetach(void*, DWORD reason, void*) {
    if (reason == DLL_PROCESS_DETACH) moduleLink.NoteUnloading();
}
[[gnu::section(".CRT$XLQ"), gnu::used]] const PIMAGE_TLS_CALLBACK noteDetach = NoteDetach;

// Flags meant for one line travel with it: set in TraceFlags, they would leak to other threads.
void TraceWithV(std::uint32_t extraFlags, const char* format, va_list arguments) {
    const std::uint32_t flags = TraceFlags | extraFlags;
    if (!(flags & kTraceOn) || !format) return;
    char text[kTraceLineSize];
    TraceOutput(FormatTextV(text, format, arguments), flags);
}

void OutputHResult(std::uint32_t extraFlags, HRESULT hr, int line, const char* file) {
    if (!IsTracing()) return;
    char text[kTraceLineSize];
    FormatText(text, "\n %s(%d): ZEPH Error: %s \n", file, line, GetHResultName(hr));
    TraceOutput(text, TraceFlags | extraFlags);
}

}  // namespace

void TraceV(const char* format, va_list arguments) {
    TraceWithV(0, format, arguments);
}

void Trace(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    TraceV(format, arguments);
    va_end(arguments);
}

void TraceAt(int line, const char* file, const char* format, ...) {
    if (!IsTracing() || !format) return;
    // The file name stays out of the format, where a percent sign in it would take an argument.
    char text[kTraceLineSize];
    va_list arguments;
    va_start(arguments, format);
    FormatTextV(text, format, arguments);
    va_end(arguments);
    Trace("\n %s(%d): %s", file, line, text);
}

void TraceErrorText(const char* text, int line, const char* file) {
    Trace("\n %s(%d): Error: %s \n", file, line, text);
}

HRESULT TraceHResult(HRESULT hr, int line, const char* file) {
    OutputHResult(0, hr, line, file);
    return hr;
}

void TraceHResultWithThreadId(HRESULT hr, int line, const char* file) {
    OutputHResult(kTraceThreadId, hr, line, file);
}

void TraceForced(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    TraceWithV(kForcedFlags, format, arguments);
    va_end(arguments);
}

void TraceAndFlush(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    TraceV(format, arguments);
    va_end(arguments);
    moduleLink.Flush(TraceLogPath);
}

const char* GetHResultNameIfTracing(HRESULT hr) {
    return IsTracing() ? GetHResultName(hr) : "";
}

void TraceOutput(const char* text, std::uint32_t flags) {
    if (!text) return;
    // A caller may trace a failure first and ask for its cause afterwards.
    const DWORD lastError = GetLastError();
    char buffer[kTraceLineSize];
    const char* line = FormatTracePrefix(buffer, sizeof buffer, text, flags);
    if (flags & kTraceToDebugger) OutputDebugStringA(line);
    if (flags & kTraceToFile) {
        TraceToLog(line);
    } else if (flags & kTraceToDebugger) {
        Sleep(0);
    }
    SetLastError(lastError);
}

void TraceToLog(const char* text) {
    if (text) moduleLink.Append(TraceLogPath, text);
}

void ReleaseModuleTraceLink() {
    moduleLink.Release();
}
