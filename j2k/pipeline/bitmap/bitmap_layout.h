// How a picture lies in the caller's bitmap.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "j2k/codestream/error.h"
#include "j2k/codestream/geometry.h"

namespace j2k {

enum class PixelFormat {
    Bytes,     // A byte for each component: gray, or B, G, R and perhaps A.
    Packed12,  // Two gray samples in three bytes, the low bits first.
    Words,     // Gray, in the top bits of a little-endian word.
    Uyvy,
};

inline constexpr int kMaxBitmapComponents = 4;
inline constexpr int kMaxBitmapPrecision = 16;

constexpr PixelFormat FormatOf(int components, int precision) {
    return components > 1 || precision <= 8 ? PixelFormat::Bytes
           : precision <= 12                ? PixelFormat::Packed12
                                            : PixelFormat::Words;
}

class BitmapLayout {
public:
    // Fails as invalid parameters unless they describe a bitmap with room for the picture.
    BitmapLayout(const J2kFrameParams& params, PixelFormat format, int components, Size picture)
        : format_(format),
          picture_(picture),
          stride_(params.Stride),
          bottomUp_(format == PixelFormat::Bytes && params.Height > 0) {
        const std::int64_t rows = std::abs(std::int64_t{params.Height});
        const std::int64_t width = picture.Width;
        const std::int64_t rowBytes = format == PixelFormat::Bytes      ? width * components
                                      : format == PixelFormat::Packed12 ? CeilDiv(width * 3, 2)
                                                                        : width * 2;
        Require(params.Width > 0 && rows > 0 && stride_ > 0 && rows * stride_ <= INT32_MAX &&
                    width <= params.Width && picture.Height <= rows && rowBytes <= stride_,
                J2kStatus::InvalidParameters);
        rows_ = static_cast<int>(rows);
        rowBytes_ = static_cast<int>(rowBytes);
    }

    PixelFormat GetFormat() const { return format_; }
    Size GetPicture() const { return picture_; }
    int GetRows() const { return rows_; }
    int GetStride() const { return stride_; }
    // What a line of the picture takes of a row.
    int GetRowBytes() const { return rowBytes_; }

    // The picture fills the first rows in memory. Deep gray and UYVY are always top-down.
    int RowOf(int line) const { return bottomUp_ ? picture_.Height - 1 - line : line; }

private:
    PixelFormat format_;
    Size picture_;
    int stride_;
    bool bottomUp_;
    int rows_ = 0;
    int rowBytes_ = 0;
};

}  // namespace j2k
