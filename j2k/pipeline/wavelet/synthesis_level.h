// The inverse wavelet transform: produces the rows of one resolution on demand, from the rows of
// the resolution below it and of its three high-pass bands.
#pragma once

#include <memory>

#include "j2k/pipeline/subbands/subband_reader.h"
#include "j2k/pipeline/wavelet/lifting_window.h"

namespace j2k {

class SynthesisLevel final : public LineSource {
public:
    // The source of a resolution's rows: a tree of levels, or at level 0 a subband reader. Null if
    // the resolution has no rows to give.
    static std::unique_ptr<LineSource> Create(Resolution* resolution, LineMemoryPlan& plan,
                                              SampleKind kind, float scale);

    SynthesisLevel(Resolution& resolution, LineMemoryPlan& plan, SampleKind kind, float scale);

    void PlaceRows(LineMemoryPlan& plan) override;
    void GetLine(const SampleLine& line) override;

private:
    void PullRow(const RowPair& pair);
    const RowPair& NextRow();

    LiftingWindow window_;
    Point margin_;  // Rows and columns of the window before the first that is wanted.
    std::unique_ptr<LineSource> ll_;
    SubbandReader hl_;
    SubbandReader lh_;
    SubbandReader hh_;
};

}  // namespace j2k
