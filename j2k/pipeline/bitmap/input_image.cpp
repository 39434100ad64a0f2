/*
 * Reads gray or 24-bit colour bitmaps as samples centred on zero. The constructor settles the
 * component count, precision and layout. GetLine then finds the row in memory, unpacks it into
 * planes or words unless it is the one unpacked last, and has FillLine shift and scale the part
 * asked for. Eight-bit gray skips the unpacking and is read straight from the bitmap.
 */
#include "j2k/pipeline/bitmap/input_image.h"

#include <cmath>

#include "j2k/pipeline/bitmap/pixel_kernels.h"
#include "j2k/pipeline/dispatch.h"

namespace j2k {
namespace {

constexpr int kColourBits = 24;

int PrecisionOf(int bitsPerPixel) {
    Require(bitsPerPixel == 8 || bitsPerPixel == 12 || bitsPerPixel == 16 ||
                bitsPerPixel == kColourBits,
            J2kStatus::UnsupportedBitDepth);
    return bitsPerPixel == kColourBits ? 8 : bitsPerPixel;
}

Size SizeOf(const J2kFrameParams& params) {
    // The absolute value of INT32_MIN does not fit an int, so it is refused before std::abs sees
    // it.
    Require(params.Height != INT32_MIN, J2kStatus::InvalidParameters);
    return {std::abs(params.Height), params.Width};
}

template <class In>
void FillLine(const In* from, const SampleLine& line, int precision) {
    const SampleKind kind = line.GetKind();
    // Beyond kFractionBits the unit of a Fixed16 line would be a fraction, which the cast to an
    // integer sample turns into 0.
    Require(!Is16Bit(kind) || precision <= kFractionBits, J2kStatus::InvalidParameters);
    // Integer kinds keep their scale, while floats are divided by 2^precision: an 8-bit 192
    // becomes (192 - 128) / 256 = 0.25.
    const float unit =
        IsInteger(kind) ? 1 : std::ldexp(1.0f, (Is16Bit(kind) ? kFractionBits : 0) - precision);
    line.Apply([&]<class Sample>(Sample* to) {
        Fastest<LevelShift<In, Sample>>(from, to, line.GetWidth(), precision,
                                        static_cast<Sample>(unit));
    });
}

}  // namespace

// Members are initialised in the order of their declaration, and layout_ needs components_ and
// precision_ to be set before it.
InputImage::InputImage(const std::uint8_t* bitmap, const J2kFrameParams& params)
    : bitmap_(bitmap),
      components_(params.BitsPerPixel == kColourBits ? 3 : 1),
      precision_(PrecisionOf(params.BitsPerPixel)),
      layout_(params, FormatOf(components_, precision_), components_, SizeOf(params)) {}

void InputImage::Describe(ParamObject& siz) const {
    siz.SetInt(param::Csiz, components_);
    for (int c = 0; c < components_; ++c) {
        siz.SetPair(param::Canvas, GetSize(), c);
        siz.SetBool(param::Ssiz_signe, false, c);
        siz.SetInt(param::Ssiz_value, precision_, c);
    }
}

void InputImage::GetLine(int component, Point position, const SampleLine& line) {
    Require(component < components_ && position.Y < GetSize().Height &&
                position.X + line.GetWidth() <= GetSize().Width,
            J2kStatus::InvalidParameters);
    const std::uint8_t* row = bitmap_ + layout_.RowOf(position.Y) * layout_.GetStride();
    if (components_ == 1 && precision_ == 8) return FillLine(row + position.X, line, precision_);

    if (unpackedLine_ != position.Y) Unpack(row);
    unpackedLine_ = position.Y;
    if (components_ == 1) return FillLine(words_.Data() + position.X, line, precision_);
    FillLine(planes_.Data() + component * GetSize().Width + position.X, line, precision_);
}

void InputImage::Unpack(const std::uint8_t* row) {
    const int width = GetSize().Width;
    if (components_ > 1) {
        planes_.Reserve(layout_.GetRowBytes());
        std::uint8_t* const red = planes_.Data();
        // Plane 0 must be red, since GetLine uses the component's index as that of the plane.
        return Fastest<SplitBgr>(row, red + 2 * width, red + width, red, width);
    }
    words_.Reserve(width);
    if (layout_.GetFormat() == PixelFormat::Packed12) {
        return Fastest<Packed12ToWords>(row, words_.Data(), width);
    }
    std::memcpy(words_.Data(), row, layout_.GetRowBytes());
}

}  // namespace j2k
