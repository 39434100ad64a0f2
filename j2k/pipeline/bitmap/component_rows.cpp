/*
 * Queues the rows of one component and stretches them to the picture's width. Append fills the row
 * at the back of busy_, Reach drops the rows that a picture line has passed, and UpsampleLine
 * reads the front row, so it may be called only after Reach has returned true. Dropped rows wait
 * in free_ for reuse.
 */
#include "j2k/pipeline/bitmap/component_rows.h"

namespace j2k {
namespace {

// Along one axis: the last sample of a component that is not after a pixel, or else its first.
int SampleFor(int pixel, int pixelSpacing, int first, int count, int spacing) {
    // The product is taken in 64 bits. With a pixel spacing of 1, a sample spacing of 2 and a
    // first sample of 1, pixel 1 gives -1 and is clamped to sample 0. The count must not be zero,
    // so both callers turn empty components away first.
    const std::int64_t sample = FloorDiv(std::int64_t{pixel} * pixelSpacing, spacing) - first;
    return static_cast<int>(std::clamp<std::int64_t>(sample, 0, count - 1));
}

}  // namespace

ComponentRows::ComponentRows(const ComponentInfo& info, const ComponentInfo& picture)
    : info_(info), picture_(picture) {
    if (info.Dims.IsEmpty() || info.Subsampling.Width == picture.Subsampling.Width) return;
    columns_.resize(picture.Dims.Width);
    for (int x = 0; x < picture.Dims.Width; ++x) {
        columns_[x] = SampleFor(picture.Dims.X + x, picture.Subsampling.Width, info.Dims.X,
                                info.Dims.Width, info.Subsampling.Width);
    }
}

// Tiles may differ in reversibility. A row takes the kind of its first piece.
void ComponentRows::Append(const SampleLine& piece) {
    // An empty piece would otherwise open a row and settle its kind.
    if (piece.GetWidth() == 0) return;
    if (busy_.empty() || busy_.back().Filled == info_.Dims.Width) {
        if (free_.empty()) free_.emplace_back();
        busy_.splice(busy_.end(), free_, free_.begin());
        busy_.back().Samples = busy_.back().Storage.GetLine(info_.Dims.Width, piece.GetKind());
        busy_.back().Filled = 0;
    }
    PixelLine& row = busy_.back();
    ConvertLine(piece, row.Samples.Slice(row.Filled, piece.GetWidth()), info_.Precision);
    row.Filled += piece.GetWidth();
    wholeRows_ += row.Filled == info_.Dims.Width;
}

bool ComponentRows::Reach(int line) {
    if (info_.Dims.IsEmpty()) return true;
    const int row = SampleFor(picture_.Dims.Y + line, picture_.Subsampling.Height, info_.Dims.Y,
                              info_.Dims.Height, info_.Subsampling.Height);
    // The row still being filled must stay in busy_ for Append, hence the limit. With two whole
    // rows and row 3 wanted, rows 0 and 1 are released and the answer is false.
    for (; firstBusyRow_ < std::min(row, wholeRows_); ++firstBusyRow_) {
        free_.splice(free_.begin(), busy_, busy_.begin());
    }
    return row < wholeRows_;
}

SampleLine ComponentRows::UpsampleLine() {
    if (info_.Dims.IsEmpty()) {
        const SampleLine nothing = upsampled_.GetLine(picture_.Dims.Width, SampleKind::Int32);
        nothing.Clear();
        return nothing;
    }
    const SampleLine& row = busy_.front().Samples;
    if (columns_.empty()) return row;
    const SampleLine result = upsampled_.GetLine(picture_.Dims.Width, row.GetKind());
    result.Apply([&]<class T>(T* to) {
        const T* from = row.As<T>();
        for (const int column : columns_) *to++ = from[column];
    });
    return result;
}

}  // namespace j2k
