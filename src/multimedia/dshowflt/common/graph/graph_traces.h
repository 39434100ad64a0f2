// Describes filters, pins, samples and whole graphs in trace lines. A text belongs to the calling
// thread and outlasts its next three calls of the same function. Times are empty while tracing is
// off.
#pragma once

#include <dshow.h>

const char* GetFilterDescription(IBaseFilter* filter);
const char* GetPinDescription(IPin* pin);
const char* GetObjectDescription(IUnknown* object);

// Start time, length and flags.
const char* FormatSampleInfo(IMediaSample* sample);
const char* FormatSampleTimes(IMediaSample* sample);
const char* FormatSampleStart(IMediaSample* sample);

// Continues the current line with the time in milliseconds.
void TraceReferenceTime(REFERENCE_TIME time);
void TracePin(const char* label, IPin* pin);
void TraceFilterInfo(const char* label, IBaseFilter* filter);
void TraceGraph(const char* label, IFilterGraph* graph);
void TraceContainingGraph(const char* label, IPin* pin);
