// While it lives, tracing is on and what the test program sends to the debugger is kept here.
#pragma once

#include <string>
#include <utility>

#include "src/multimedia/dshowflt/common/trace/trace.h"
#include "tests/src/multimedia/dshowflt/host/module_image.h"

class Debugger {
public:
    Debugger() { TraceFlags = kTraceOn | kTraceToDebugger | kTraceDigitGroups; }
    ~Debugger() { TraceFlags = kTraceDigitGroups; }

    // The output since the last call.
    std::string Take() { return std::exchange(output_, {}); }

private:
    static void WINAPI Keep(const char* text) { output_ += text; }

    static inline std::string output_;
    ReplacedImport import_{GetModuleHandleW(nullptr), "OutputDebugStringA", Keep};
};
