// What the coding passes of one code-block know about its samples, for decoder and encoder alike.
//
// Each stripe is cut into groups of as many columns as a ScanMask covers. A pass works out a
// group's samples with a few mask operations and then visits exactly those, so it has no test per
// sample to mispredict. The arrays belong to the block's CodeBlockBuffer.
#pragma once

#include <bit>
#include <limits>

#include "j2k/codestream/packets/code_block_buffer.h"
#include "j2k/pipeline/blocks/contexts.h"

namespace j2k {

inline constexpr int kGroupSamples = std::numeric_limits<ScanMask>::digits;
inline constexpr int kGroupColumns = kGroupSamples / kStripeRows;

inline constexpr ScanMask kFirstColumn = 0xF;
inline constexpr ScanMask kTopRow = ~ScanMask{0} / kFirstColumn;
inline constexpr ScanMask kBottomRow = kTopRow << (kStripeRows - 1);

// A sample's position in its group is the number of its bit in the masks.
constexpr unsigned FirstPosition(ScanMask mask) {
    return std::countr_zero(mask);
}
constexpr unsigned RowOf(unsigned position) {
    return position % kStripeRows;
}
constexpr unsigned ColumnOf(unsigned position) {
    return position / kStripeRows;
}

constexpr ScanMask VerticalNeighbours(ScanMask mask) {
    return (mask & ~kBottomRow) << 1 | (mask & ~kTopRow) >> 1;
}

enum class PassType { Significance, Refinement, Cleanup };

// A block's first pass is a cleanup pass.
constexpr PassType TypeOfPass(int pass) {
    return static_cast<PassType>((pass + 2) % 3);
}

constexpr int PlaneOfPass(int pass, int missingMsbs) {
    return kMagnitudeBits - 1 - missingMsbs - (pass + 2) / 3;
}

constexpr bool IsRawPass(int style, int pass) {
    return (style & kBypass) && pass >= kPassesBeforeBypass &&
           TypeOfPass(pass) != PassType::Cleanup;
}

// With the segmentation style, these four uniform decisions follow each cleanup pass (D.5).
inline constexpr unsigned kSegmentationSymbol = 0b1010;

// A group with the context word and the top sample of its first column.
struct GroupView {
    SampleGroup* Masks;
    std::uint32_t* Words;
    std::uint32_t* Samples;
};

class BlockScan {
public:
    // Reserves the arrays and starts with every sample insignificant.
    explicit BlockScan(CodeBlockBuffer& block);

    template <class Visit>
    void ForEachGroup(Visit&& visit) const {
        for (int stripe = 0; stripe < stripes_; ++stripe) {
            GroupView group{groups_ + stripe * groupStride_, words_ + stripe * wordStride_,
                            samples_ + stripe * kStripeRows * width_};
            for (int column = 0; column < width_; column += kGroupColumns) {
                visit(GroupView{group.Masks++, group.Words + column, group.Samples + column});
            }
        }
    }

    std::uint32_t& Sample(const GroupView& group, unsigned position) const {
        return group.Samples[sampleOffsets_[position]];
    }

    static std::uint32_t Neighbourhood(const GroupView& group, unsigned position) {
        return group.Words[ColumnOf(position)] >> RowOf(position);
    }

    unsigned ZeroCodingContext(std::uint32_t neighbourhood) const {
        return zeroCoding_[ZeroCodingIndex(neighbourhood)];
    }

    // Tells the context words around a sample that it has become significant.
    void MarkWords(const GroupView& group, unsigned position, unsigned sign) const;

    // Tells the masks of a group and of those around it which samples have become significant.
    void MarkGroups(const GroupView& group, ScanMask samples) const;

private:
    // What a significant sample sets in the words of three columns.
    using WordMarks = std::array<std::uint32_t, 3>;

    struct SampleMarks {
        WordMarks Own;
        WordMarks Adjacent;  // In the stripe above or below.
        std::ptrdiff_t AdjacentOffset;
    };

    void MarkBlockEdges(int height);
    void PrepareMarks(bool causal);

    static void MarkNeighboured(SampleGroup* group, ScanMask column, ScanMask sideways) {
        constexpr int kAcrossGroup = kGroupSamples - kStripeRows;
        group[-1].Neighboured |= sideways << kAcrossGroup;
        group[0].Neighboured |= column | sideways << kStripeRows | sideways >> kStripeRows;
        group[1].Neighboured |= sideways >> kAcrossGroup;
    }

    int width_;
    int stripes_;
    // Guard entries surround both arrays, so that marking needs no edge tests.
    std::ptrdiff_t wordStride_;
    std::ptrdiff_t groupStride_;
    std::uint32_t* words_;
    SampleGroup* groups_;
    std::uint32_t* samples_;
    // The rows that the stripe above gets to see: none with vertically causal contexts.
    ScanMask seenFromAbove_;
    std::array<std::array<SampleMarks, 2>, kStripeRows> marks_;  // By row and sign.
    std::array<std::uint16_t, kGroupSamples> sampleOffsets_;
    ZeroCodingTable zeroCoding_;
};

inline void BlockScan::MarkWords(const GroupView& group, unsigned position, unsigned sign) const {
    const SampleMarks& marks = marks_[RowOf(position)][sign];
    std::uint32_t* own = group.Words + ColumnOf(position) - 1;
    std::uint32_t* adjacent = own + marks.AdjacentOffset;
    for (int i = 0; i < 3; ++i) own[i] |= marks.Own[i];
    for (int i = 0; i < 3; ++i) adjacent[i] |= marks.Adjacent[i];
}

inline void BlockScan::MarkGroups(const GroupView& group, ScanMask samples) const {
    const ScanMask vertical = VerticalNeighbours(samples);
    const ScanMask above = (samples & seenFromAbove_) << (kStripeRows - 1);
    const ScanMask below = (samples & kBottomRow) >> (kStripeRows - 1);
    SampleGroup* const groupAbove = group.Masks - groupStride_;
    SampleGroup* const groupBelow = group.Masks + groupStride_;
    group.Masks->Significant |= samples;
    MarkNeighboured(group.Masks, vertical, vertical | samples);
    MarkNeighboured(groupAbove, above, above);
    MarkNeighboured(groupBelow, below, below);
}

}  // namespace j2k
