// The rows of a subband that one row of its code-blocks covers. Only so much of it is ever held.
#pragma once

#include <array>

#include "j2k/codestream/tiles/subband.h"
#include "j2k/pipeline/rows/sample_line.h"

namespace j2k {

// Coefficients in two dimensions, with steps counted in elements.
template <class T>
struct Plane {
    T* Origin;
    std::ptrdiff_t RowStep;

    T* Row(int y) const { return Origin + y * RowStep; }
};

// The wanted part of an open code-block, in the orientation of the subband's rows.
class BlockView {
public:
    explicit BlockView(const CodeBlockBuffer& block);

    static Size SizeOf(const CodeBlockBuffer& block);

    // Calls `read` or `write` with a Plane of the coefficients. Unless the block is transposed or
    // mirrored across, those are the block's own.
    template <class Read>
    void ReadRows(Read read) const {
        if (columnStep_ == 1) return read(rows_);
        Scratch scratch;
        ForEach([&](int index, std::uint32_t word) { scratch[index] = word; });
        read(Plane<std::uint32_t>{scratch.data(), size_.Width});
    }

    template <class Write>
    void WriteRows(Write write) const {
        if (columnStep_ == 1) return write(rows_);
        Scratch scratch;
        write(Plane<std::uint32_t>{scratch.data(), size_.Width});
        ForEach([&](int index, std::uint32_t& word) { word = scratch[index]; });
    }

    template <class Visit>
    void ForEach(Visit visit) const {
        for (int y = 0; y < size_.Height; ++y) {
            for (int x = 0; x < size_.Width; ++x) {
                visit(y * size_.Width + x, rows_.Row(y)[x * columnStep_]);
            }
        }
    }

private:
    using Scratch = std::array<std::uint32_t, kMaxBlockArea>;

    Plane<std::uint32_t> rows_;
    std::ptrdiff_t columnStep_ = 1;
    Size size_;
};

class BlockStripe {
public:
    BlockStripe(Subband& band, LineMemoryPlan& plan, SampleKind kind);
    void PlaceRows(LineMemoryPlan& plan);

    Subband& GetBand() const { return band_; }
    SampleKind GetKind() const { return kind_; }

    // The row to read or write next.
    SampleLine GetRow() const { return {origin_ + row_ * rowBytes_, width_, kind_}; }
    bool AtFirstRow() const { return row_ == 0; }
    bool AtLastRow() const { return row_ + 1 == height_; }
    // After the last row comes the first of the next stripe.
    void NextRow();

    // The stripe from one column on.
    template <class T>
    Plane<T> From(int column) const {
        return {reinterpret_cast<T*>(origin_) + column, rowBytes_ / std::ptrdiff_t{sizeof(T)}};
    }

    // Opens each code-block of the stripe that may have data, calls `visit` with it and its first
    // column, and closes it.
    template <class Visit>
    void ForEachBlock(Visit visit) const {
        const int end = blocks_.X + blocks_.Width;
        for (int x = band_.FindBlockWithData(blocks_.Origin(), end); x < end;
             x = band_.FindBlockWithData({blocks_.Y, x + 1}, end)) {
            CodeBlockBuffer* block = band_.OpenBlock({blocks_.Y, x});
            Require(block != nullptr, J2kStatus::CorruptStream);
            visit(*block, x == blocks_.X ? 0 : firstWidth_ + (x - blocks_.X - 1) * blockWidth_);
            band_.CloseBlock(*block);
        }
    }

private:
    std::int64_t TotalBytes() const { return std::int64_t{rowBytes_} * maxHeight_; }

    Subband& band_;
    SampleKind kind_;
    Rect blocks_;  // Its first row is the current one.
    int width_ = 0;
    int firstWidth_ = 0;  // Of the first block; the others but the last have the nominal width.
    int blockWidth_ = 0;
    int rowsLeft_ = 0;
    int maxHeight_ = 0;
    int height_ = 0;
    int row_ = 0;
    int padBytes_ = 0;
    std::ptrdiff_t rowBytes_ = 0;
    std::byte* origin_ = nullptr;
};

}  // namespace j2k
