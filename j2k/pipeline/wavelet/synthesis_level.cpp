/*
 * Computes the rows of a resolution on demand, pulled from the top. GetLine takes finished row
 * pairs from the lifting window; when none is ready, PullRow feeds the window from the bands and,
 * for low-pass rows, from GetLine of the level below. The recursion ends at a SubbandReader.
 */
#include "j2k/pipeline/wavelet/synthesis_level.h"

#include "j2k/pipeline/dispatch.h"

namespace j2k {

using enum Orientation;

std::unique_ptr<LineSource> SynthesisLevel::Create(Resolution* resolution, LineMemoryPlan& plan,
                                                   SampleKind kind, float scale) {
    if (!resolution || resolution->GetDims().IsEmpty()) return nullptr;
    if (resolution->GetLevel() > 0) {
        return std::make_unique<SynthesisLevel>(*resolution, plan, kind, scale);
    }
    return std::make_unique<SubbandReader>(resolution->GetSubband(LL), plan, kind, scale);
}

SynthesisLevel::SynthesisLevel(Resolution& resolution, LineMemoryPlan& plan, SampleKind kind,
                               float scale)
    : window_(Direction::Synthesis, resolution, plan, kind, scale),
      margin_(resolution.GetDims().Origin() - window_.GetArea().Origin()),
      ll_(Create(resolution.GetLower(), plan, kind, window_.GetScales().Of(LL))),
      hl_(resolution.GetSubband(HL), plan, kind, window_.GetScales().Of(HL)),
      lh_(resolution.GetSubband(LH), plan, kind, window_.GetScales().Of(LH)),
      hh_(resolution.GetSubband(HH), plan, kind, window_.GetScales().Of(HH)) {}

void SynthesisLevel::PlaceRows(LineMemoryPlan& plan) {
    window_.PlaceRows(plan);
    if (ll_) ll_->PlaceRows(plan);
    for (SubbandReader* band : {&hl_, &lh_, &hh_}) band->PlaceRows(plan);
}

void SynthesisLevel::PullRow(const RowPair& pair) {
    const auto& [low, high] = pair.Halves;
    if (pair.IsHighPass()) {
        lh_.ReadLine(low);
        hh_.ReadLine(high);
    } else {
        // Without a source below, nothing is read into the low half.
        if (ll_) ll_->GetLine(low);
        hl_.ReadLine(high);
    }
}

const RowPair& SynthesisLevel::NextRow() {
    for (;;) {
        if (const RowPair* pair = window_.Take()) return *pair;
        window_.Put([&](const RowPair& pair) { PullRow(pair); });
    }
}

void SynthesisLevel::GetLine(const SampleLine& line) {
    // Has an effect on the first call only, since margin_.Y stays at zero afterwards.
    for (; margin_.Y > 0; --margin_.Y) NextRow();
    const RowPair& pair = NextRow();

    // The parity of the first wanted column picks the half that leads. With the window at X = 5
    // and a margin of 2, column 7 is odd: the high half (5, 7, 9) leads from index 1, and the low
    // half (6, 8) follows from index 1.
    const int parity = (window_.GetArea().X + margin_.X) & 1;
    line.Apply([&]<class T>(T* samples) {
        const T* first = pair.Halves[parity].As<T>() + margin_.X / 2;
        const T* second = pair.Halves[1 - parity].As<T>() + (margin_.X + 1) / 2;
        Fastest<Interleave<T>>(first, second, samples, line.GetWidth());
    });
    if (const int shift = window_.GetScales().ExtraShift) {
        Fastest<Shift16>(line.GetBuf16(), line.GetWidth(), shift);
    }
}

}  // namespace j2k
