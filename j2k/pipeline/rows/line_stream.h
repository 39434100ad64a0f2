// The two ends of a stream of rows, top to bottom: a subband, or a resolution with all below it.
//
// A stage reserves its rows in a plan when it is constructed, and places them once that is final.
#pragma once

#include "j2k/pipeline/rows/sample_line.h"

namespace j2k {

class LineStage {
public:
    LineStage() = default;
    LineStage(const LineStage&) = delete;
    virtual ~LineStage() = default;

    virtual void PlaceRows(LineMemoryPlan& plan) = 0;
};

class LineSource : public LineStage {
public:
    virtual void GetLine(const SampleLine& line) = 0;
};

class LineSink : public LineStage {
public:
    virtual void PushLine(const SampleLine& line) = 0;
};

}  // namespace j2k
