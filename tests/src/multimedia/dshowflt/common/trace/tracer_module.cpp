// A module that traces to the shared log when told to, and says goodbye as it unloads.
#include "src/multimedia/dshowflt/common/trace/trace.h"

namespace {

struct Farewell {
    ~Farewell() { Trace("\n%s", text); }
    const char* text;
};
const Farewell farewell{"farewell"};

}  // namespace

extern "C" __declspec(dllexport) void TraceInto(const wchar_t* logPath, std::uint32_t flags) {
    lstrcpynW(TraceLogPath, logPath, MAX_PATH);
    TraceFlags = kTraceOn | kTraceToFile | flags;
}

extern "C" __declspec(dllexport) void TraceLine(const char* text) {
    Trace("\n%s", text);
}

extern "C" __declspec(dllexport) void FlushLine(const char* text) {
    TraceAndFlush("\n%s", text);
}

// A static made after the module's first trace says goodbye before the others.
extern "C" __declspec(dllexport) void SayGoodbyeFirst() {
    [[maybe_unused]] static const Farewell first{"goodbye"};
}

extern "C" __declspec(dllexport) void ReleaseLink() {
    ReleaseModuleTraceLink();
}
