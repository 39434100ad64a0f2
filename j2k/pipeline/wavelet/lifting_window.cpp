#include "j2k/pipeline/wavelet/lifting_window.h"

#include <cmath>

#include "j2k/codestream/codestream.h"
#include "j2k/pipeline/dispatch.h"

namespace j2k {
namespace {

// Along one axis, the first position at which a low-pass or high-pass band has a sample.
int FirstPosition(int lowStart, int lowCount, int highStart, int highCount) {
    const bool lowFirst = highCount == 0 || (lowCount > 0 && lowStart <= highStart);
    return lowFirst ? 2 * lowStart : 2 * highStart + 1;
}

Rect CoveredArea(Resolution& resolution) {
    const Rect hl = resolution.GetSubband(Orientation::HL).GetDims();
    const Rect lh = resolution.GetSubband(Orientation::LH).GetDims();
    return {FirstPosition(hl.Y, hl.Height, lh.Y, lh.Height),
            FirstPosition(lh.X, lh.Width, hl.X, hl.Width), hl.Height + lh.Height,
            lh.Width + hl.Width};
}

// The largest that a sample, or in synthesis the sum of two, can become in a level, in nominal
// ranges.
float GrowthBound(Direction direction, const WaveletKernel& kernel, int level, Size size) {
    const WaveletKernel::BiboGains& gains = kernel.GetBiboGains(level);
    float bound = size.Height == 1 ? 1 : 0;
    const auto walk = [&](float input) {
        float source = input;
        for (std::size_t step = 0; step < kernel.GetSteps().size(); ++step) {
            const bool small = MakeLiftingStep(kernel.GetSteps()[step]).Small;
            if (direction == Direction::Synthesis) {
                bound = std::max(bound, small ? source : 2 * source);
            }
            source = gains.Steps[step] * input;
            bound = std::max(bound, source);
        }
    };
    if (size.Height > 1) walk(kernel.GetBiboGains(level - 1).Low);
    if (size.Width > 1) {
        walk(std::max(gains.Low / kernel.GetLowGain(), gains.High / kernel.GetHighGain()));
    }
    return bound;
}

// `size` is that of the apparent area. The scales are worked out along the real axes, in their
// order, so that a transposed view gets the same samples to the last bit.
BandScales ChooseScales(Direction direction, const Resolution& resolution, Size size,
                        SampleKind kind, float scale) {
    const WaveletKernel& kernel = resolution.GetTileComponent().GetKernel();
    const Appearance& appearance = resolution.GetTile().GetCodestream().GetAppearance();
    const Size real = appearance.Turn(size);
    BandScales result;
    // Floats need no headroom: halving them and doubling them again would change nothing.
    if (kind == SampleKind::Fixed16) {
        const float limit = direction == Direction::Synthesis ? 6.0f : 7.6f;
        const float growth = GrowthBound(direction, kernel, resolution.GetSubbandLevel(), real);
        for (; growth * scale > limit; scale /= 2) ++result.ExtraShift;
    }
    const auto gain = [&](int length, int high) {
        return length == 1 ? 1 : high ? kernel.GetHighGain() : kernel.GetLowGain();
    };
    for (int band = 0; band < std::ssize(result.Scales); ++band) {
        const Point high = HighPassAxes(appearance.Turn(static_cast<Orientation>(band)));
        result.Scales[band] = scale / gain(real.Height, high.Y) / gain(real.Width, high.X);
    }
    return result;
}

}  // namespace

LiftingWindow::LiftingWindow(Direction direction, Resolution& resolution, LineMemoryPlan& plan,
                             SampleKind kind, float scale)
    : direction_(direction),
      // The integer steps round, so a transposed image must keep to the real order of the axes.
      horizontalFirst_((direction == Direction::Synthesis) !=
                       resolution.GetTile().GetCodestream().GetAppearance().Transpose),
      area_(CoveredArea(resolution)),
      scales_(ChooseScales(direction, resolution, area_.GetSize(), kind, scale)),
      firstRow_(area_.Y & 1),
      endRow_(firstRow_ + area_.Height),
      nextIn_(firstRow_),
      nextOut_(firstRow_) {
    const WaveletKernel& kernel = resolution.GetTileComponent().GetKernel();
    const bool undo = direction == Direction::Synthesis;
    stepCount_ = static_cast<int>(kernel.GetSteps().size());
    for (int i = 0; i < stepCount_; ++i) {
        const float coefficient = kernel.GetSteps()[i];
        Step& step = steps_[undo ? stepCount_ - 1 - i : i];
        step = {(i + 1) & 1, undo ? -coefficient : coefficient, {}, {}};
        if (IsInteger(kind)) {
            step.Integer = {coefficient < 0 ? -1 : 1, *kernel.GetDownshift(i), undo};
        }
        if (kind == SampleKind::Fixed16) step.Fixed = MakeLiftingStep(step.Coefficient);
    }
    nextCycle_ = steps_[0].Parity + 1;

    const int highCount = (area_.Width + (area_.X & 1)) / 2;
    for (int i = 0; i < stepCount_ + 2; ++i) {
        rows_[i].Halves[0].PreCreate(plan, area_.Width - highCount, kind);
        rows_[i].Halves[1].PreCreate(plan, highCount, kind);
    }
}

void LiftingWindow::PlaceRows(LineMemoryPlan& plan) {
    for (int i = 0; i < stepCount_ + 2; ++i) {
        for (SampleLine& half : rows_[i].Halves) half.Create(plan);
    }
}

void LiftingWindow::Accept(RowPair& pair) {
    if (horizontalFirst_) LiftHorizontal(pair);
    if (area_.Height == 1) {
        if (pair.IsHighPass()) ScaleLoneSamples(pair);
    } else if (pair.Row == nextCycle_) {
        RunCycle();
    }
}

const RowPair* LiftingWindow::Take() {
    // Finished: all steps have been applied to it, and it has served as a neighbour in all of them.
    const auto isFinished = [&] { return nextOut_ <= nextCycle_ - 2 - stepCount_; };
    if (nextOut_ == nextIn_) return nullptr;
    while (area_.Height > 1 && !isFinished()) {
        if (nextIn_ < endRow_) return nullptr;
        RunCycle();
    }
    const RowPair& pair = At(nextOut_++);
    if (!horizontalFirst_) LiftHorizontal(pair);
    return &pair;
}

// Each step can now be applied one row further down, just above where the step before it was.
void LiftingWindow::RunCycle() {
    for (int i = 0; i < stepCount_; ++i) {
        const int row = nextCycle_ - 1 - i;
        if (row >= firstRow_ && row < endRow_) LiftVertical(steps_[i], row);
    }
    nextCycle_ += 2;
}

void LiftingWindow::LiftVertical(const Step& step, int row) {
    const RowPair& above = At(row > firstRow_ ? row - 1 : row + 1);
    const RowPair& below = At(row + 1 < endRow_ ? row + 1 : row - 1);
    for (const int half : {0, 1}) {
        Lift(step, At(row).Halves[half], above.Halves[half], below.Halves[half]);
    }
}

void LiftingWindow::LiftHorizontal(const RowPair& pair) const {
    if (area_.Width == 1) {
        if (area_.X & 1) ScaleLoneSamples(pair);
        return;
    }
    for (int i = 0; i < stepCount_; ++i) {
        const Step& step = steps_[i];
        const SampleLine& target = pair.Halves[step.Parity];
        const SampleLine& source = pair.Halves[1 - step.Parity];
        source.Apply([&](auto* samples) {
            samples[-1] = samples[0];
            samples[source.GetWidth()] = samples[source.GetWidth() - 1];
        });
        const int left = (area_.X & 1) == step.Parity ? -1 : 0;
        Lift(step, target, source.Slice(left, target.GetWidth()),
             source.Slice(left + 1, target.GetWidth()));
    }
}

// A signal of one sample at an odd position is its own high-pass band, with a gain of two (F.3.7).
// For irreversible samples, that gain is part of the nominal range.
void LiftingWindow::ScaleLoneSamples(const RowPair& pair) const {
    for (const SampleLine& half : pair.Halves) {
        if (!IsInteger(half.GetKind())) return;
        half.Apply([&]<class T>(T* samples) {
            if constexpr (std::is_integral_v<T>) {
                for (T& x : std::span(samples, half.GetWidth())) {
                    x = static_cast<T>(direction_ == Direction::Analysis ? x << 1 : x >> 1);
                }
            }
        });
    }
}

void LiftingWindow::Lift(const Step& step, const SampleLine& target, const SampleLine& a,
                         const SampleLine& b) {
    const int count = target.GetWidth();
    switch (target.GetKind()) {
    case SampleKind::Float:
        return Fastest<LiftFloat>(target.GetFloats(), a.GetFloats(), b.GetFloats(), count,
                                  step.Coefficient);
    case SampleKind::Int32:
        return Fastest<LiftInt32>(target.GetBuf32(), a.GetBuf32(), b.GetBuf32(), count,
                                  step.Integer);
    case SampleKind::Int16:
        return Fastest<LiftInt16>(target.GetBuf16(), a.GetBuf16(), b.GetBuf16(), count,
                                  step.Integer);
    case SampleKind::Fixed16:
        return Fastest<LiftFixed16>(target.GetBuf16(), a.GetBuf16(), b.GetBuf16(), count,
                                    step.Fixed);
    }
}

}  // namespace j2k
