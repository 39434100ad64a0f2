// Packs lines of samples into the caller's bitmap, and blanks whatever the picture does not cover.
#pragma once

#include <span>
#include <vector>

#include "j2k/pipeline/bitmap/bitmap_layout.h"
#include "j2k/pipeline/rows/sample_line.h"

namespace j2k {

// One component of a line, as wide as the picture.
struct ComponentLine {
    SampleLine Samples;
    int Precision = 0;
    bool Signed = false;
};

class BitmapWriter {
public:
    BitmapWriter(std::uint8_t* bitmap, const BitmapLayout& layout);

    void WriteLine(int line, std::span<const ComponentLine> components);
    // Call once, after the last line.
    void BlankOtherRows() const;

private:
    std::span<std::uint8_t> Row(int row) const;
    std::uint8_t* Plane(int index) { return planes_.Data() + index * planeStep_; }
    void WriteBytes(std::uint8_t* row, std::span<const ComponentLine> components);
    void WriteDeepGray(std::uint8_t* row, const ComponentLine& gray);
    int WriteUyvy(std::span<std::uint8_t> row, std::span<const ComponentLine> components);
    void Blank(std::span<std::uint8_t> row, int from) const;

    std::uint8_t* bitmap_;
    BitmapLayout layout_;
    int rowsPerLine_ = 1;  // A UYVY picture of half the bitmap's height is one field.
    int firstRow_ = 0;
    std::ptrdiff_t planeStep_;
    AlignedArray<std::uint8_t> planes_;
    AlignedArray<std::uint16_t> words_;
    LineBuffer wide_;
};

}  // namespace j2k
