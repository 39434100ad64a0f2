#include "j2k/pipeline/blocks/block_scan.h"

namespace j2k {
namespace {

// Enough for the usual 64 x 64 block and its guards, so that the arrays seldom grow twice.
constexpr int kMinContextWords = 1600;
constexpr int kMinGroups = 200;

// A guard stripe above and below, a guard entry between the stripes and one at either end.
constexpr int GuardedCount(int stripes, std::ptrdiff_t stride) {
    return static_cast<int>((stripes + 2) * stride + 1);
}

}  // namespace

BlockScan::BlockScan(CodeBlockBuffer& block)
    : width_(block.GetSize().Width),
      stripes_(static_cast<int>(CeilDiv(block.GetSize().Height, kStripeRows))),
      wordStride_(width_ + 1),
      groupStride_(static_cast<std::ptrdiff_t>(CeilDiv(width_, kGroupColumns)) + 1),
      samples_(block.Samples()),
      zeroCoding_(kZeroCodingTables[static_cast<int>(block.GetOrientation())]) {
    const int wordCount = GuardedCount(stripes_, wordStride_);
    const int groupCount = GuardedCount(stripes_, groupStride_);
    block.ReserveContextWords(std::max(wordCount, kMinContextWords));
    block.ReserveGroups(std::max(groupCount, kMinGroups));
    std::fill_n(block.ContextWords(), wordCount, 0);
    std::fill_n(block.Groups(), groupCount, SampleGroup{});
    words_ = block.ContextWords() + wordStride_ + 1;
    groups_ = block.Groups() + groupStride_ + 1;

    for (unsigned position = 0; position < sampleOffsets_.size(); ++position)
        sampleOffsets_[position] = RowOf(position) * width_ + ColumnOf(position);
    MarkBlockEdges(block.GetSize().Height);
    PrepareMarks(block.GetStyle() & kVerticallyCausal);
}

void BlockScan::MarkBlockEdges(int height) {
    for (int stripe = 0; stripe < stripes_; ++stripe) {
        const int rows = std::min(height - stripe * kStripeRows, kStripeRows);
        const ScanMask inside = kTopRow * (kFirstColumn >> (kStripeRows - rows));
        SampleGroup* group = groups_ + stripe * groupStride_;
        for (int columns = width_; columns > 0; columns -= kGroupColumns)
            group++->Inside = inside >> (kStripeRows * std::max(kGroupColumns - columns, 0));
        // A sign without significance changes no context, but keeps short columns out of runs.
        if (rows < kStripeRows)
            std::fill_n(words_ + stripe * wordStride_, width_, SignBit(kStripeRows - 1, 0));
    }
}

void BlockScan::PrepareMarks(bool causal) {
    seenFromAbove_ = causal ? 0 : kTopRow;
    for (const int sign : {0, 1}) {
        const auto marksOf = [sign](int row) {
            const auto mark = [=](int across) {
                return SignificanceBit(row, across) | sign * SignBit(row, across);
            };
            return WordMarks{mark(1), mark(0), mark(-1)};
        };
        // Middle rows mark nothing in the next stripe, which is cheaper than a branch.
        for (int row = 0; row < kStripeRows; ++row)
            marks_[row][sign] = {marksOf(row), {}, wordStride_};
        if (!causal) marks_.front()[sign] = {marksOf(0), marksOf(kStripeRows), -wordStride_};
        marks_.back()[sign].Adjacent = marksOf(-1);
    }
}

}  // namespace j2k
