// The forward wavelet transform: takes the rows of one resolution, and hands the rows of its bands
// to their block encoders and to the level below.
#pragma once

#include <memory>

#include "j2k/pipeline/subbands/subband_block_encoder.h"
#include "j2k/pipeline/wavelet/lifting_window.h"

namespace j2k {

class AnalysisLevel final : public LineSink {
public:
    // Where a resolution's rows go: a tree of levels, or at level 0 a block encoder. Null if the
    // resolution has no rows to take.
    static std::unique_ptr<LineSink> Create(Resolution* resolution, LineMemoryPlan& plan,
                                            SampleKind kind, float scale);

    AnalysisLevel(Resolution& resolution, LineMemoryPlan& plan, SampleKind kind, float scale);

    void PlaceRows(LineMemoryPlan& plan) override;
    void PushLine(const SampleLine& line) override;

private:
    void Split(const SampleLine& line, const RowPair& pair) const;
    void FlushRow(const RowPair& pair);

    LiftingWindow window_;
    std::unique_ptr<LineSink> ll_;
    SubbandBlockEncoder hl_;
    SubbandBlockEncoder lh_;
    SubbandBlockEncoder hh_;
};

}  // namespace j2k
