/*
 * Describes filters, pins, graphs and samples as text for the trace. The describing functions
 * return either a literal or a text in a ring of buffers that belongs to the thread, so nobody
 * frees it, but it is overwritten once the ring has come round; keep a copy if it must last.
 * Descriptions nest, a pin's containing its filter's, and the trace of a graph printing one for
 * each filter. The functions that trace objects ask IsTracing first, so that they query nothing
 * when tracing is off.
 */
#include "src/multimedia/dshowflt/common/graph/graph_traces.h"

#include "src/multimedia/dshowflt/common/graph/object_info.h"
#include "src/multimedia/dshowflt/common/system/guids.h"
#include "src/multimedia/dshowflt/common/system/text.h"
#include "src/multimedia/dshowflt/common/trace/trace.h"
#include "src/multimedia/dshowflt/common/trace/value_texts.h"

namespace {

using DescriptionRing = TextRing<4, 500>;
using SampleRing = TextRing<4, 100>;

}  // namespace

const char* GetFilterDescription(IBaseFilter* filter) {
    if (!filter) return "(NULL)";
    thread_local DescriptionRing texts;
    // Zeroed because the text below is made from it even if GetClassID fails.
    CLSID clsid{};
    const bool hasClass = SUCCEEDED(filter->GetClassID(&clsid));
    const GuidText clsidText(clsid);
    // Points into clsidText, which must live until the text has been formatted.
    const wchar_t* classId = hasClass ? clsidText.Wide : L"Unknown CLSID";

    const FilterInfo info(*filter);
    if (FAILED(info.Result)) {
        return FormatText(texts.Next(), "Error %s calling QueryFilterInfo. FilterCLSID=%S",
                          GetHResultNameIfTracing(info.Result), classId);
    }
    // Without a class there is no name to look up, and the placeholder text must not be taken for
    // a CLSID.
    if (const wchar_t* className = hasClass ? GetClsidNameW(classId) : nullptr) {
        return FormatText(texts.Next(), "Filter=(Name=%S, CLSID=%S, Name2=%S)", info.Name(),
                          classId, className);
    }
    return FormatText(texts.Next(), "Filter=(Name=%S, CLSID=%S)", info.Name(), classId);
}

const char* GetPinDescription(IPin* pin) {
    if (!pin) return "(NULL)";
    // A ring apart from GetFilterDescription's, whose text is still being read while this one is
    // written.
    thread_local DescriptionRing texts;
    const PinInfo info(*pin);
    if (FAILED(info.Result)) {
        return FormatText(texts.Next(), "Error %s calling QueryPinInfo",
                          GetHResultNameIfTracing(info.Result));
    }
    if (!info.Filter) return FormatText(texts.Next(), "Filter = NULL, PinName=%S", info.Name());
    return FormatText(texts.Next(), "%s PinName=%S", GetFilterDescription(info.Filter.Get()),
                      info.Name());
}

const char* GetObjectDescription(IUnknown* object) {
    // The reference ends with this statement, but the text stays valid, as it lies in the thread's
    // ring and not in the object.
    if (const auto pin = QueryAs<IPin>(object, IID_IPin)) return GetPinDescription(pin.Get());
    const auto filter = QueryAs<IBaseFilter>(object, IID_IBaseFilter);
    return filter ? GetFilterDescription(filter.Get()) : "Unknown";
}

const char* FormatSampleStart(IMediaSample* sample) {
    if (!sample) return "NULL";
    REFERENCE_TIME start = 0;
    REFERENCE_TIME end = 0;
    // A sample with a start but no stop time also succeeds here, with VFW_S_NO_STOP_TIME.
    return SUCCEEDED(sample->GetTime(&start, &end)) ? FormatReferenceTime(start) : "NO TIME";
}

const char* FormatSampleInfo(IMediaSample* sample) {
    if (!sample) return "NULL";
    thread_local SampleRing texts;
    // A key frame of 1500 bytes without a time gives "NO TIME, 1500, Sync". The two queries answer
    // no with S_FALSE, which is a success code, hence the comparison with S_OK.
    return FormatText(texts.Next(), "%s, %ld%s%s", FormatSampleStart(sample),
                      sample->GetActualDataLength(), sample->IsPreroll() == S_OK ? ", Preroll" : "",
                      sample->IsSyncPoint() == S_OK ? ", Sync" : "");
}

const char* FormatSampleTimes(IMediaSample* sample) {
    if (!sample) return "NULL";
    REFERENCE_TIME start = 0;
    REFERENCE_TIME end = 0;
    const HRESULT hr = sample->GetTime(&start, &end);
    if (FAILED(hr)) return "NO TIME";
    thread_local SampleRing texts;
    // Without a stop time the value in `end` is not the sample's own, so NULL is printed in its
    // place.
    return FormatText(texts.Next(), "%s, %s", FormatReferenceTime(start),
                      hr == VFW_S_NO_STOP_TIME ? "NULL" : FormatReferenceTime(end));
}

void TraceReferenceTime(REFERENCE_TIME time) {
    // Prints whole milliseconds, left-aligned in eight columns: 409999 units of 100 ns come out as
    // 40.
    Trace(" %-8lld", time / kTicksPerMillisecond);
}

void TracePin(const char* label, IPin* pin) {
    // Asked here because the description, with its calls into the pin and filter, would be made
    // before Trace is entered.
    if (IsTracing()) Trace("\n%s: %s", label, GetPinDescription(pin));
}

void TraceFilterInfo(const char* label, IBaseFilter* filter) {
    if (IsTracing()) Trace("\nTraceFilterInfo: %s - %s", label, GetFilterDescription(filter));
}

void TraceGraph(const char* label, IFilterGraph* graph) {
    if (!IsTracing()) return;
    Trace("\nTraceGraph: %s - Filters:", label);
    const HRESULT hr =
        ForEachFilter(graph, [label](IBaseFilter& filter) { TraceFilterInfo(label, &filter); });
    // Comes after any filters that were listed before the failure.
    if (FAILED(hr)) Trace("\nTraceGraph: %s - EnumFilters failed %s", label, GetHResultName(hr));
}

void TraceContainingGraph(const char* label, IPin* pin) {
    if (!IsTracing() || !pin) return;
    const PinInfo pinInfo(*pin);
    if (FAILED(pinInfo.Result)) {
        return Trace("\nTraceContainingGraph: %s. Error %s calling QueryPinInfo", label,
                     GetHResultName(pinInfo.Result));
    }
    if (!pinInfo.Filter) {
        return Trace("\nTraceContainingGraph: %s: Pin Name=%S. pFilter=NULL", label,
                     pinInfo.Name());
    }
    const FilterInfo filterInfo(*pinInfo.Filter);
    if (FAILED(filterInfo.Result)) {
        return Trace(
            "\nTraceContainingGraph: %s. PinName=%S, Error %s calling pFilter->QueryFilterInfo",
            label, pinInfo.Name(), GetHResultName(filterInfo.Result));
    }
    // A filter that has not joined a graph still answers QueryFilterInfo, with a null graph; the
    // line then says so and no filters are listed.
    Trace("\nTraceContainingGraph: %s. PinName=%S, FilterName=%S%s", label, pinInfo.Name(),
          filterInfo.Name(), filterInfo.Graph ? "" : ", pGraph=NULL");
    if (filterInfo.Graph) TraceGraph("TraceContainingGraph", filterInfo.Graph.Get());
}
