// One level of the two-dimensional wavelet transform in either direction, line by line (Annex F).
//
// Rows go in at one end and come out transformed at the other, a few rows later. The window holds
// two more rows than the kernel has steps, each as its even and its odd columns. Edges are extended
// symmetrically.
#pragma once

#include <array>

#include "j2k/codestream/tiles/resolution.h"
#include "j2k/pipeline/wavelet/lifting_kernels.h"

namespace j2k {

enum class Direction { Analysis, Synthesis };

struct RowPair {
    std::array<SampleLine, 2> Halves;  // Low-pass, then high-pass.
    int Row = 0;                       // Counted from a low-pass row at or just before the first.

    bool IsHighPass() const { return Row & 1; }
};

// What the samples of a level's bands are multiplied by, since lifting leaves them unnormalised.
struct BandScales {
    std::array<float, 4> Scales;
    int ExtraShift =
        0;  // 16-bit samples are halved this often inside the level, to keep them in range.

    float Of(Orientation band) const { return Scales[static_cast<int>(band)]; }
};

class LiftingWindow {
public:
    // `scale` is that of the resolution's own samples.
    LiftingWindow(Direction direction, Resolution& resolution, LineMemoryPlan& plan,
                  SampleKind kind, float scale);
    void PlaceRows(LineMemoryPlan& plan);

    // The resolution's samples that its bands cover: all of it, or the wanted region with a margin.
    const Rect& GetArea() const { return area_; }
    const BandScales& GetScales() const { return scales_; }

    // Calls `fill` with the pair for the next row, and takes that row in. Every finished row must
    // have been taken out before.
    template <class Fill>
    void Put(Fill fill) {
        RowPair& pair = At(nextIn_);
        pair.Row = nextIn_++;
        fill(pair);
        Accept(pair);
    }

    // The next finished row, valid until the next Put. Null if it needs more input, or none is
    // left.
    const RowPair* Take();

private:
    struct Step {
        int Parity;  // Of the samples that it updates.
        float Coefficient;
        IntegerStep Integer;
        LiftingStep Fixed;
    };

    RowPair& At(int row) { return rows_[row % (stepCount_ + 2)]; }
    void Accept(RowPair& pair);
    void RunCycle();
    void LiftVertical(const Step& step, int row);
    void LiftHorizontal(const RowPair& pair) const;
    void ScaleLoneSamples(const RowPair& pair) const;
    static void Lift(const Step& step, const SampleLine& target, const SampleLine& a,
                     const SampleLine& b);

    Direction direction_;
    bool horizontalFirst_;
    Rect area_;
    BandScales scales_;
    int stepCount_;
    std::array<Step, kMaxLiftingSteps> steps_;  // In the order in which they are applied.
    std::array<RowPair, kMaxLiftingSteps + 2> rows_;
    int firstRow_;
    int endRow_;
    int nextIn_;
    int nextCycle_;  // The row whose arrival sets off the next round of vertical steps.
    int nextOut_;
};

}  // namespace j2k
