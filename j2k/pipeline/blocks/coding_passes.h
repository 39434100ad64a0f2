// The three coding passes of ISO/IEC 15444-1 D.3, for decoding and encoding, MQ and raw alike.
//
// A pass chooses the samples and their contexts. Its Coder moves the decisions between the samples
// and the codeword, and returns them:
//
//     // Comes before the significance and runs of a group.
//     void Enter(const BlockScan& scan, const GroupView& group);
//     bool CodeSignificance(unsigned position, unsigned context);
//     unsigned CodeSign(std::uint32_t& sample, unsigned context, unsigned flip);
//     void CodeRefinement(std::uint32_t& sample, unsigned context);
//     // Optional: code the refinements of `samples`, all in `context`; or, if they can be coded at
//     // once, those of `samples` or of all the block's.
//     void CodeRefinementsOfGroup(const BlockScan& scan, const GroupView& group, ScanMask samples,
//                                 unsigned context);
//     bool TakeRefinementsOfGroup(const BlockScan& scan, const GroupView& group, ScanMask samples,
//                                 unsigned context);
//     bool CodeRefinementsOfBlock(const BlockScan& scan, unsigned context);
//     // Optional: code as insignificant the first of `pending` that it can at once, and return the
//     // others.
//     ScanMask SkipInsignificant(const BlockScan& scan, const GroupView& group, ScanMask pending);
//     // The position of the first 1 in the whole columns from `from` up to `to`, else `to`.
//     unsigned CodeRun(unsigned from, unsigned to);
#pragma once

#include <optional>

#include "j2k/pipeline/blocks/block_scan.h"

namespace j2k {

// For each position, the neighbours in the same group that the scan reaches after it.
inline constexpr auto kLaterNeighbours = [] {
    std::array<ScanMask, kGroupSamples> table{};
    for (unsigned position = 0; position < table.size(); ++position) {
        const ScanMask sample = ScanMask{1} << position;
        const ScanMask vertical = VerticalNeighbours(sample);
        table[position] = (vertical & sample << 1) | (vertical | sample) << kStripeRows;
    }
    return table;
}();

template <class Coder>
void MakeSignificant(Coder& coder, const BlockScan& scan, const GroupView& group,
                     unsigned position) {
    const unsigned entry = scan.SignCodingEntry(group, position);
    scan.MarkSignificance(group, position);
    const unsigned sign =
        coder.CodeSign(scan.Sample(group, position), kFirstSignContext + entry / 2, entry % 2);
    scan.MarkSign(group, position, sign);
}

// Codes the insignificant samples that have a significant neighbour by the time they are reached.
template <class Coder>
void SignificancePass(Coder& coder, const BlockScan& scan) {
    if (scan.StartPlane() > 0) return;
    scan.ForEachGroup([&](const GroupView& group) {
        SampleGroup& masks = *group.Masks;
        const ScanMask insignificant = masks.Inside & ~masks.Significant;
        ScanMask pending = insignificant & masks.Neighboured;
        if (!pending) return;
        ScanMask visited = pending;
        ScanMask found = 0;
        coder.Enter(scan, group);
        if constexpr (requires { coder.SkipInsignificant(scan, group, pending); }) {
            pending = coder.SkipInsignificant(scan, group, pending);
            if (!pending) {
                masks.Visited = visited;
                return;
            }
        }
        do {
            const unsigned position = FirstPosition(pending);
            pending &= pending - 1;
            if (!coder.CodeSignificance(position, scan.ZeroCodingContext(group, position))) {
                continue;
            }
            MakeSignificant(coder, scan, group, position);
            found |= ScanMask{1} << position;
            pending |= kLaterNeighbours[position] & insignificant;
            visited |= pending;
        } while (pending);
        masks.Visited = visited;
        scan.MarkGroups(group, found);
    });
}

// The context of Table D.4 that all of `samples` share, if they do. `raised` includes `again`.
constexpr std::optional<unsigned> SharedRefinementContext(ScanMask samples, ScanMask again,
                                                          ScanMask raised) {
    const std::array<ScanMask, 3> samplesOfStep = {~raised, raised & ~again, again};
    for (unsigned step = 0; step < samplesOfStep.size(); ++step) {
        if ((samples & ~samplesOfStep[step]) == 0) return kFirstRefinementContext + step;
    }
    return {};
}

// Codes the samples that were significant before this bit-plane, in the contexts of Table D.4.
// A coder may code samples that share a context at once: a group's, or the block's when they were
// all refined on the plane before.
template <class Coder>
void RefinementPass(Coder& coder, const BlockScan& scan) {
    if constexpr (requires { coder.CodeRefinementsOfBlock(scan, 0u); }) {
        constexpr unsigned kRefinedBefore = kFirstRefinementContext + 2;
        if (scan.GetSettledPlanes() >= 2 && coder.CodeRefinementsOfBlock(scan, kRefinedBefore)) {
            return;
        }
    }
    scan.ForEachGroup([&](const GroupView& group) {
        SampleGroup& masks = *group.Masks;
        ScanMask pending = masks.Significant & ~masks.Visited;
        const ScanMask again = masks.Refined;
        const ScanMask raised = again | masks.Neighboured;
        masks.Refined = pending;
        if (!pending) return;
        if constexpr (requires { coder.CodeRefinementsOfGroup(scan, group, pending, 0u); }) {
            // Groups refined whole, as in dense coding, are the ones worth taking in runs.
            if (pending == masks.Inside) {
                const auto context = SharedRefinementContext(pending, again, raised);
                if (context) return coder.CodeRefinementsOfGroup(scan, group, pending, *context);
            } else if constexpr (requires {
                                     coder.TakeRefinementsOfGroup(scan, group, pending, 0u);
                                 }) {
                const auto context = SharedRefinementContext(pending, again, raised);
                if (context && coder.TakeRefinementsOfGroup(scan, group, pending, *context)) return;
            }
        }
        for (; pending; pending &= pending - 1) {
            const unsigned position = FirstPosition(pending);
            const unsigned step = (raised >> position & 1) + (again >> position & 1);
            coder.CodeRefinement(scan.Sample(group, position), kFirstRefinementContext + step);
        }
    });
}

// Codes all other samples. Columns with nothing significant in or around them are coded as runs.
template <class Coder>
void CleanupPass(Coder& coder, const BlockScan& scan) {
    // Then the significance pass visited nothing, and no group has a sample left to code.
    if (scan.GetSettledPlanes() > 0) return;
    scan.ForEachGroup([&](const GroupView& group) {
        SampleGroup& masks = *group.Masks;
        ScanMask pending = masks.Inside & ~(masks.Significant | masks.Visited);
        masks.Visited = 0;
        if (!pending) return;
        // This need not follow what the pass finds, which reaches only one column ahead.
        const ScanMask runStops = masks.Neighboured | ~masks.Inside;
        ScanMask found = 0;
        coder.Enter(scan, group);
        do {
            unsigned position = FirstPosition(pending);
            if (group.ZeroWords[ColumnOf(position)] == 0) {
                const ScanMask stops = runStops >> position << position;
                const unsigned end = ColumnOf(FirstPosition(stops)) * kStripeRows;
                position = coder.CodeRun(position, end);
                const bool empty = position == end;
                pending &= ~ScanMask{1} << (position - empty);  // All that follows the run.
                if (empty) continue;
            } else {
                pending &= pending - 1;
                if (!coder.CodeSignificance(position, scan.ZeroCodingContext(group, position))) {
                    continue;
                }
            }
            MakeSignificant(coder, scan, group, position);
            found |= ScanMask{1} << position;
        } while (pending);
        if (found) scan.MarkGroups(group, found);
    });
}

}  // namespace j2k
