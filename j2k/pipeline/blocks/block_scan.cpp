#include "j2k/pipeline/blocks/block_scan.h"

namespace j2k {
namespace {

// Enough for the usual 64 x 64 block and its guards, so that the arrays seldom grow twice.
constexpr int kMinContextWords = 2400;
constexpr int kMinGroups = 200;

// Keeps a column that lacks its bottom row from being taken for part of a run.
constexpr auto kShortColumn = std::bit_cast<std::uint32_t>(ColumnBytes{0, 0, 0, 0xFF});

// A guard stripe above and below, a guard entry between the stripes and one at either end.
constexpr int GuardedCount(int stripes, std::ptrdiff_t stride) {
    return static_cast<int>((stripes + 2) * stride + 1);
}

}  // namespace

BlockScan::BlockScan(CodeBlockBuffer& block)
    : width_(block.GetSize().Width),
      height_(block.GetSize().Height),
      stripes_(static_cast<int>(CeilDiv(block.GetSize().Height, kStripeRows))),
      wordStride_(width_ + 1),
      groupStride_(static_cast<std::ptrdiff_t>(CeilDiv(width_, kGroupColumns)) + 1),
      samples_(block.Samples()),
      seenFromAbove_(block.GetStyle() & kVerticallyCausal ? 0 : kTopRow),
      adjacentStripe_{-wordStride_, wordStride_, wordStride_, wordStride_},
      marks_(block.GetStyle() & kVerticallyCausal ? kCausalMarks : kMarks),
      zeroCoding_(kZeroCodingTables[static_cast<int>(block.GetOrientation())]),
      insignificant_(SampleCount()) {
    const int wordCount = GuardedCount(stripes_, wordStride_);
    block.ReserveContextWords(std::max(2 * wordCount, kMinContextWords));
    std::fill_n(block.ContextWords(), 2 * wordCount, 0);
    zeroWords_ = block.ContextWords() + wordStride_ + 1;
    signWords_ = zeroWords_ + wordCount;

    const int groupCount = GuardedCount(stripes_, groupStride_);
    block.ReserveGroups(std::max(groupCount, kMinGroups));
    std::fill_n(block.Groups(), groupCount, SampleGroup{});
    groups_ = block.Groups() + groupStride_ + 1;

    for (unsigned position = 0; position < sampleOffsets_.size(); ++position) {
        sampleOffsets_[position] = RowOf(position) * width_ + ColumnOf(position);
    }
    MarkBlockEdges(block.GetSize().Height);
}

void BlockScan::MarkBlockEdges(int height) {
    for (int stripe = 0; stripe < stripes_; ++stripe) {
        const int rows = std::min(height - stripe * kStripeRows, kStripeRows);
        const ScanMask inside = kTopRow * (kFirstColumn >> (kStripeRows - rows));
        SampleGroup* group = groups_ + stripe * groupStride_;
        for (int columns = width_; columns > 0; columns -= kGroupColumns) {
            group++->Inside = inside >> (kStripeRows * std::max(kGroupColumns - columns, 0));
        }
        if (rows < kStripeRows) {
            std::fill_n(zeroWords_ + stripe * wordStride_, width_, kShortColumn);
        }
    }
}

}  // namespace j2k
