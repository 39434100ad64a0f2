// What the coding passes of one code-block know about its samples, for decoder and encoder alike.
//
// Each stripe is cut into groups of as many columns as a ScanMask covers. A pass works out a
// group's samples with a few mask operations and then visits exactly those, so it has no test per
// sample to mispredict. The arrays belong to the block's CodeBlockBuffer.
#pragma once

#include <bit>
#include <limits>

#include "j2k/codestream/packets/code_block_buffer.h"
#include "j2k/pipeline/blocks/word_marks.h"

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

// A group, with the context words and the top sample of its first column.
struct GroupView {
    SampleGroup* Masks;
    std::uint32_t* ZeroWords;
    std::uint32_t* SignWords;
    std::uint32_t* Samples;
};

class BlockScan {
public:
    // Reserves the arrays and starts with every sample insignificant.
    explicit BlockScan(CodeBlockBuffer& block);

    // The visit may store to anything that the scan points to; the copies keep the loop's own
    // values in registers past those stores.
    template <class Visit>
    void ForEachGroup(Visit&& visit) const {
        const int width = width_;
        const std::ptrdiff_t rowsOfStripe = kStripeRows * width;
        SampleGroup* masks = groups_;
        std::uint32_t* zeroWords = zeroWords_;
        std::uint32_t* signWords = signWords_;
        std::uint32_t* samples = samples_;
        for (int stripe = stripes_; stripe > 0; --stripe) {
            SampleGroup* group = masks;
            for (int column = 0; column < width; column += kGroupColumns) {
                visit(GroupView{group++, zeroWords + column, signWords + column, samples + column});
            }
            masks += groupStride_;
            zeroWords += wordStride_;
            signWords += wordStride_;
            samples += rowsOfStripe;
        }
    }

    int Width() const { return width_; }

    // Each significance pass, which starts a bit-plane, tells this. Returns the number of planes
    // that have started with every sample of the block significant, up to this one, or 0.
    int StartPlane() const {
        settledPlanes_ = insignificant_ == 0 ? settledPlanes_ + 1 : 0;
        return settledPlanes_;
    }
    int GetSettledPlanes() const { return settledPlanes_; }
    int CountInsignificant() const { return insignificant_; }
    // Whether the last significance pass found no sample significant. A decoder keeps this.
    bool GetQuiet() const { return quiet_; }
    void SetQuiet(bool quiet) const { quiet_ = quiet; }
    int SampleCount() const { return width_ * height_; }

    std::uint32_t& Sample(const GroupView& group, unsigned position) const {
        return group.Samples[sampleOffsets_[position]];
    }
    unsigned ZeroCodingContext(const GroupView& group, unsigned position) const {
        return zeroCoding_[ByteOf(group.ZeroWords, position)];
    }
    // The same in two steps: a position's byte, then the context of the byte.
    static const std::uint8_t* ZeroCodingBytes(const GroupView& group) {
        return reinterpret_cast<const std::uint8_t*>(group.ZeroWords);
    }
    const std::uint8_t* ZeroCodingTable() const { return zeroCoding_.data(); }
    unsigned SignCodingEntry(const GroupView& group, unsigned position) const {
        return signCoding_[ByteOf(group.SignWords, position)];
    }

    // Adds the same to each of `samples`: to whole rows at a time where it can.
    void AddToSamples(const GroupView& group, ScanMask samples, std::uint32_t addend) const;
    void AddToAllSamples(std::uint32_t addend) const {
        for (int i = 0; i < SampleCount(); ++i) samples_[i] += addend;
    }

    // These tell the context words around a sample that it has become significant, and with what
    // sign. They are apart so that the next zero-coding context need not wait for the sign.
    void MarkSignificance(const GroupView& group, unsigned position) const;
    void MarkSign(const GroupView& group, unsigned position, unsigned sign) const;

    // Tells the masks of a group and of those around it which samples have become significant.
    void MarkGroups(const GroupView& group, ScanMask samples) const;

private:
    static std::uint8_t ByteOf(const std::uint32_t* words, unsigned position) {
        return reinterpret_cast<const std::uint8_t*>(words)[position];
    }

    // Marks the samples `direct`, and those on either side of `sideways`.
    static void MarkNeighboured(SampleGroup* group, ScanMask direct, ScanMask sideways) {
        constexpr int kAcrossGroup = kGroupSamples - kStripeRows;
        group[-1].Neighboured |= sideways << kAcrossGroup;
        group[0].Neighboured |= direct | sideways << kStripeRows | sideways >> kStripeRows;
        group[1].Neighboured |= sideways >> kAcrossGroup;
    }

    void MarkBlockEdges(int height);

    int width_;
    int height_;
    int stripes_;
    // Guard entries surround the words and the groups, so that marking needs no edge tests.
    std::ptrdiff_t wordStride_;
    std::ptrdiff_t groupStride_;
    std::uint32_t* zeroWords_;
    std::uint32_t* signWords_;
    SampleGroup* groups_;
    std::uint32_t* samples_;
    ScanMask seenFromAbove_;
    // The tables are copied here so that a pass reaches them all through one register.
    std::array<std::ptrdiff_t, kStripeRows> adjacentStripe_;
    std::array<std::uint16_t, kGroupSamples> sampleOffsets_;
    StripeMarks marks_;
    ContextTable zeroCoding_;
    ContextTable signCoding_ = kSignCodingTable;
    // The passes see the scan as const, as they do the arrays that it points to.
    mutable int insignificant_;
    mutable int settledPlanes_ = 0;
    mutable bool quiet_ = false;
};

inline void BlockScan::AddToSamples(const GroupView& group, ScanMask samples,
                                    std::uint32_t addend) const {
    if (samples != ~ScanMask{0}) {
        for (; samples; samples &= samples - 1) Sample(group, FirstPosition(samples)) += addend;
        return;
    }
    for (int row = 0; row < kStripeRows; ++row) {
        std::uint32_t* const samplesOfRow = group.Samples + row * width_;
        for (int column = 0; column < kGroupColumns; ++column) samplesOfRow[column] += addend;
    }
}

inline void BlockScan::MarkSignificance(const GroupView& group, unsigned position) const {
    const WordMarks& marks = marks_[RowOf(position)].Significance;
    std::uint32_t* own = group.ZeroWords + ColumnOf(position);
    std::uint32_t* adjacent = own + adjacentStripe_[RowOf(position)];
    for (int i = 0; i < 3; ++i) own[i - 1] |= marks.Own[i];
    for (int i = 0; i < 3; ++i) adjacent[i - 1] |= marks.Adjacent[i];
}

inline void BlockScan::MarkSign(const GroupView& group, unsigned position, unsigned sign) const {
    const WordMarks& marks = marks_[RowOf(position)].Sign[sign];
    std::uint32_t* own = group.SignWords + ColumnOf(position);
    for (int i = 0; i < 3; ++i) own[i - 1] |= marks.Own[i];
    own[adjacentStripe_[RowOf(position)]] |= marks.Adjacent[1];
}

inline void BlockScan::MarkGroups(const GroupView& group, ScanMask samples) const {
    const ScanMask vertical = VerticalNeighbours(samples);
    const ScanMask above = (samples & seenFromAbove_) << (kStripeRows - 1);
    const ScanMask below = (samples & kBottomRow) >> (kStripeRows - 1);
    SampleGroup* const groupAbove = group.Masks - groupStride_;
    SampleGroup* const groupBelow = group.Masks + groupStride_;
    group.Masks->Significant |= samples;
    insignificant_ -= std::popcount(samples);
    MarkNeighboured(group.Masks, vertical, vertical | samples);
    MarkNeighboured(groupAbove, above, above);
    MarkNeighboured(groupBelow, below, below);
}

}  // namespace j2k
