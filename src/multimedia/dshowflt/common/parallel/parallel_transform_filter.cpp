#include "src/multimedia/dshowflt/common/parallel/parallel_transform_filter.h"

namespace {

const char* StateWord(FILTER_STATE state) {
    switch (state) {
    case State_Stopped: return "STOPPED";
    case State_Paused: return "paused ";
    case State_Running: return "running";
    }
    return "Fucket Up State";
}

}  // namespace

void TraceReceive(const char* path, FILTER_STATE state, IMediaSample* sample) {
    if (!IsTracing()) return;
    Trace("\n%s: %s %s %s - size(%5d)", path, StateWord(state),
          sample->IsPreroll() == S_OK ? "preroll" : "       ",
          sample->IsSyncPoint() == S_OK ? "key" : "   ",
          static_cast<int>(sample->GetActualDataLength()));
}
