/*
 * Turns one line of component samples at a time into pixels in the caller's memory. WriteLine
 * picks the row, converts the samples to byte planes or 16-bit words in buffers that the next line
 * overwrites, weaves or packs those into the row and blanks its tail. A UYVY picture at most half
 * as high as the bitmap has its lines written twice. BlankOtherRows uses the same first row and
 * rows per line to find what lies outside the picture.
 */
#include "j2k/pipeline/bitmap/bitmap_writer.h"

#include <bit>

#include "j2k/pipeline/bitmap/pixel_kernels.h"
#include "j2k/pipeline/dispatch.h"

namespace j2k {
namespace {

static_assert(std::endian::native == std::endian::little,
              "words are copied into the bitmap as they are");

constexpr std::uint8_t kNoChroma = 128;
constexpr std::uint8_t kVideoBlack = 16;

void RowToBytes(const ComponentLine& component, std::uint8_t* bytes) {
    const SampleLine& line = component.Samples;
    const int count = line.GetWidth();
    const int precision = component.Precision;
    switch (line.GetKind()) {
    case SampleKind::Int32:
        Fastest<Int32RowToBytes>(line.GetBuf32(), bytes, count, precision);
        break;
    case SampleKind::Float:
        Fastest<FloatRowToBytes>(line.GetFloats(), bytes, count, precision);
        break;
    case SampleKind::Int16:
        Fastest<Int16RowToBytes>(line.GetBuf16(), bytes, count, precision);
        break;
    case SampleKind::Fixed16:
        Fastest<Fixed16RowToBytes>(line.GetBuf16(), bytes, count, precision);
        break;
    }
    // A single bit means black or white, not black or mid-gray.
    for (int i = 0; precision == 1 && i < count; ++i) bytes[i] = bytes[i] ? UINT8_MAX : 0;
}

}  // namespace

// A plane has room for one byte more than the picture's width, because WriteUyvy repeats the last
// pixel there, and is then rounded up to whole vectors.
BitmapWriter::BitmapWriter(std::uint8_t* bitmap, const BitmapLayout& layout)
    : bitmap_(bitmap),
      layout_(layout),
      planeStep_(RoundUp(std::ptrdiff_t{layout.GetPicture().Width} + 1, kVectorBytes)) {
    const Size picture = layout.GetPicture();
    // Doubled lines end at the bitmap's last row, so spare rows lie above them. With 1080 rows and
    // a picture of 500 lines, the first row is 80.
    if (layout.GetFormat() == PixelFormat::Uyvy && layout.GetRows() / 2 >= picture.Height) {
        rowsPerLine_ = 2;
        firstRow_ = layout.GetRows() - 2 * picture.Height;
    }
    planes_.Reserve(kMaxBitmapComponents * planeStep_);
    words_.Reserve(planeStep_);
}

// BitmapLayout refuses rows * stride above INT32_MAX, so the product fits an int.
std::span<std::uint8_t> BitmapWriter::Row(int row) const {
    return {bitmap_ + row * layout_.GetStride(), static_cast<std::size_t>(layout_.GetStride())};
}

void BitmapWriter::WriteLine(int line, std::span<const ComponentLine> components) {
    const int index = firstRow_ + rowsPerLine_ * layout_.RowOf(line);
    const std::span<std::uint8_t> row = Row(index);
    int written = layout_.GetRowBytes();
    switch (layout_.GetFormat()) {
    case PixelFormat::Bytes: WriteBytes(row.data(), components); break;
    case PixelFormat::Uyvy: written = WriteUyvy(row, components); break;
    default: WriteDeepGray(row.data(), components[0]);
    }
    Blank(row, written);
    // The tail must be blanked before this, since the copy takes the whole stride.
    if (rowsPerLine_ == 2) std::ranges::copy(row, Row(index + 1).begin());
}

void BitmapWriter::WriteBytes(std::uint8_t* row, std::span<const ComponentLine> components) {
    const int count = static_cast<int>(components.size());
    if (count == 1) return RowToBytes(components[0], row);
    for (int c = 0; c < count; ++c) {
        // With three or more, components 0, 1 and 2 go to planes 2, 1 and 0, so that R, G, B is
        // woven as B, G, R. A fourth keeps plane 3, and two components keep their order.
        RowToBytes(components[c], Plane(count >= 3 && c < 3 ? 2 - c : c));
    }
    const int width = layout_.GetPicture().Width;
    switch (count) {
    case 2: return Fastest<WeavePlanes<2>>(Plane(0), planeStep_, row, width);
    case 3: return Fastest<WeavePlanes<3>>(Plane(0), planeStep_, row, width);
    default: return Fastest<WeavePlanes<4>>(Plane(0), planeStep_, row, width);
    }
}

void BitmapWriter::WriteDeepGray(std::uint8_t* row, const ComponentLine& gray) {
    SampleLine line = gray.Samples;
    const int width = line.GetWidth();
    // The word kernels take floats or 32-bit integers, so the 16-bit kinds are widened to float
    // first.
    if (Is16Bit(line.GetKind())) {
        line = wide_.GetLine(width, SampleKind::Float);
        ConvertLine(gray.Samples, line, gray.Precision);
    }
    std::uint16_t* const words = words_.Data();
    if (line.GetKind() == SampleKind::Float) {
        Fastest<FloatRowToWords>(line.GetFloats(), words, width, gray.Precision);
    } else {
        Fastest<Int32RowToWords>(line.GetBuf32(), words, width, gray.Precision);
    }
    // Signed samples stay in two's complement.
    for (int i = 0; gray.Signed && i < width; ++i) words[i] ^= 0x8000;

    // Each word holds its sample in the top bits, so 10-bit gray is packed as 12 bits of which the
    // lowest two are zero.
    if (layout_.GetFormat() == PixelFormat::Packed12) {
        return Fastest<WordsToPacked12>(words, row, width);
    }
    std::memcpy(row, words, layout_.GetRowBytes());
}

// Returns the bytes written. A lone last pixel is doubled into a pair if the row has room for one.
int BitmapWriter::WriteUyvy(std::span<std::uint8_t> row,
                            std::span<const ComponentLine> components) {
    const int width = layout_.GetPicture().Width;
    for (int c = 0; c < 3; ++c) {
        if (c == 0 || components.size() >= 3) {
            RowToBytes(components[c], Plane(c));
        } else {
            std::fill_n(Plane(c), width, kNoChroma);
        }
        Plane(c)[width] = Plane(c)[width - 1];
    }
    // A width of 5 with a stride of 12 gives 6 pixels. A stride of 10 holds two whole pairs, so 4
    // pixels are written and Blank fills the last 2 bytes.
    const int pixels = std::min(RoundUp(width, 2), static_cast<int>(row.size() / 4 * 2));
    Fastest<WeaveUyvy>(Plane(0), Plane(1), Plane(2), row.data(), pixels);
    return 2 * pixels;
}

void BitmapWriter::Blank(std::span<std::uint8_t> row, int from) const {
    if (layout_.GetFormat() != PixelFormat::Uyvy) {
        return std::fill(row.begin() + from, row.end(), 0);
    }
    // Offsets count from the start of the row, so even bytes are chroma and odd ones luma whatever
    // `from` is.
    for (std::size_t i = from; i < row.size(); ++i) row[i] = i & 1 ? kVideoBlack : kNoChroma;
}

void BitmapWriter::BlankOtherRows() const {
    const Size picture = layout_.GetPicture();
    // For an empty picture the end equals the first row, so the loop blanks the whole bitmap.
    const int end = firstRow_ + (picture.IsEmpty() ? 0 : rowsPerLine_ * picture.Height);
    for (int row = 0; row < layout_.GetRows(); ++row) {
        if (row < firstRow_ || row >= end) Blank(Row(row), 0);
    }
}

}  // namespace j2k
