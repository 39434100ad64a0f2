/*
 * Splits each row into its even and odd columns, lets the window lift them, and passes on the
 * finished halves. Rows can leave the window later than they enter, alternating between low-pass
 * and high-pass ones. The low half of a low-pass row goes to the level below or its block encoder,
 * so one pushed row can set off work all the way down.
 */
#include "j2k/pipeline/wavelet/analysis_level.h"

#include "j2k/pipeline/dispatch.h"

namespace j2k {

using enum Orientation;

std::unique_ptr<LineSink> AnalysisLevel::Create(Resolution* resolution, LineMemoryPlan& plan,
                                                SampleKind kind, float scale) {
    if (!resolution || resolution->GetDims().IsEmpty()) return nullptr;
    if (resolution->GetLevel() > 0) {
        return std::make_unique<AnalysisLevel>(*resolution, plan, kind, scale);
    }
    return std::make_unique<SubbandBlockEncoder>(resolution->GetSubband(LL), plan, kind, scale);
}

// The bands take their scales from window_, so it has to be declared before them.
AnalysisLevel::AnalysisLevel(Resolution& resolution, LineMemoryPlan& plan, SampleKind kind,
                             float scale)
    : window_(Direction::Analysis, resolution, plan, kind, scale),
      ll_(Create(resolution.GetLower(), plan, kind, window_.GetScales().Of(LL))),
      hl_(resolution.GetSubband(HL), plan, kind, window_.GetScales().Of(HL)),
      lh_(resolution.GetSubband(LH), plan, kind, window_.GetScales().Of(LH)),
      hh_(resolution.GetSubband(HH), plan, kind, window_.GetScales().Of(HH)) {}

void AnalysisLevel::PlaceRows(LineMemoryPlan& plan) {
    window_.PlaceRows(plan);
    if (ll_) ll_->PlaceRows(plan);
    for (SubbandBlockEncoder* band : {&hl_, &lh_, &hh_}) band->PlaceRows(plan);
}

void AnalysisLevel::PushLine(const SampleLine& line) {
    window_.Put([&](const RowPair& pair) { Split(line, pair); });
    while (const RowPair* pair = window_.Take()) FlushRow(*pair);
}

void AnalysisLevel::Split(const SampleLine& line, const RowPair& pair) const {
    // Parity follows the canvas: with X at 5 and a width of 3, columns 5 and 7 go to the high half
    // and 6 to the low.
    const int parity = window_.GetArea().X & 1;
    line.Apply([&]<class T>(T* samples) {
        Fastest<Deinterleave<T>>(samples, pair.Halves[parity].As<T>(),
                                 pair.Halves[1 - parity].As<T>(), line.GetWidth());
    });
    // Only Fixed16 samples get an extra shift. A shift of 1 turns 7 into 4.
    if (const int shift = window_.GetScales().ExtraShift) {
        for (const SampleLine& half : pair.Halves) {
            Fastest<Shift16>(half.GetBuf16(), half.GetWidth(), -shift);
        }
    }
}

void AnalysisLevel::FlushRow(const RowPair& pair) {
    const auto& [low, high] = pair.Halves;
    if (pair.IsHighPass()) {
        lh_.PushLine(low);
        hh_.PushLine(high);
    } else {
        if (ll_) ll_->PushLine(low);
        hl_.PushLine(high);
    }
}

}  // namespace j2k
