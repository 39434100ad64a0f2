/*
 * Lays out the window of subband rows that one row of code-blocks covers, and maps the stored
 * words of a block to the orientation of those rows. The constructor measures and reserves,
 * PlaceRows then takes the memory, and NextRow walks the rows, moving to the next row of blocks
 * when one is used up. An empty band reserves nothing and keeps a width of zero.
 */
#include "j2k/pipeline/subbands/block_stripe.h"

#include <utility>

namespace j2k {

Size BlockView::SizeOf(const CodeBlockBuffer& block) {
    const Size size = block.GetRegion().GetSize();
    return block.GetTranspose() ? size.Transposed() : size;
}

BlockView::BlockView(const CodeBlockBuffer& block)
    : rows_{block.Samples(), block.GetSize().Width}, size_(SizeOf(block)) {
    rows_.Origin = rows_.Row(block.GetRegion().Y) + block.GetRegion().X;
    // The swap precedes the flips, which rely on the steps and size of the transposed block.
    if (block.GetTranspose()) std::swap(rows_.RowStep, columnStep_);
    if (block.GetVFlip()) rows_ = {rows_.Row(size_.Height - 1), -rows_.RowStep};
    if (block.GetHFlip()) {
        rows_.Origin += (size_.Width - 1) * columnStep_;
        columnStep_ = -columnStep_;
    }
}

BlockStripe::BlockStripe(Subband& band, LineMemoryPlan& plan, SampleKind kind)
    : band_(band), kind_(kind) {
    const Rect dims = band.GetDims();
    if (dims.IsEmpty()) return;
    const auto [nominal, first] = band.GetBlockSize();
    blocks_ = band.GetValidBlocks();
    width_ = dims.Width;
    firstWidth_ = first.Width;
    blockWidth_ = nominal.Width;
    rowsLeft_ = dims.Height;
    maxHeight_ = std::min(nominal.Height, dims.Height);
    height_ = first.Height;

    // The pad aligns every block after the first.
    const int firstBytes = first.Width * BytesPerSample(kind);
    // With 32-byte vectors and a first block 10 floats wide, 24 bytes of padding put the second
    // block at byte 64.
    padBytes_ = blocks_.Width > 1 ? RoundUp(firstBytes, kVectorBytes) - firstBytes : 0;
    const std::int64_t rowBytes =
        RoundUp(padBytes_ + std::int64_t{width_} * BytesPerSample(kind), kVectorBytes);
    Require(rowBytes <= INT32_MAX, J2kStatus::OutOfMemory);
    rowBytes_ = static_cast<std::ptrdiff_t>(rowBytes);
    plan.Reserve(TotalBytes());
}

void BlockStripe::PlaceRows(LineMemoryPlan& plan) {
    origin_ = plan.Carve(TotalBytes()) + padBytes_;
}

void BlockStripe::NextRow() {
    --rowsLeft_;
    if (++row_ < height_) return;
    row_ = 0;
    // With a nominal height of 64 and a first height of 20, 100 rows come as 20, 64 and 16.
    height_ = std::min(maxHeight_, rowsLeft_);
    ++blocks_.Y;
}

}  // namespace j2k
