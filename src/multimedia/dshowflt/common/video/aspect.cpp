/*
 * Converts between the shape of a picture, the shape of its pixels and its size, in integers and
 * without any state. A code is looked up as the ratio of either the picture or a pixel, and a
 * pixel's ratio becomes a picture's by stretching the size; PixelAspectFromPicture goes the other
 * way.
 */
#include "src/multimedia/dshowflt/common/video/aspect.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <numeric>

namespace {

constexpr int kFirstDisplayAspectCode = 2;
constexpr AspectRatio kDisplayAspects[] = {{4, 3}, {16, 9}, {221, 100}};

// The height of a pixel that is kPelWidth wide, by code.
constexpr LONG kPelWidth = 10000;
constexpr LONG kPelHeights[] = {10000, 10000, 6735,  7031,  7615,  8055,  8437, 8935,
                                9375,  9815,  10255, 10695, 11250, 11575, 12015};

// length x numerator / denominator, rounded; or the length as it was, when that has no answer.
LONG Stretch(LONG length, LONG numerator, LONG denominator) {
    const LONG stretched = MulDiv(length, numerator, denominator);
    // MulDiv answers -1 both for overflow and for a zero denominator.
    const bool failed = stretched == -1;
    return failed ? length : stretched;
}

}  // namespace

// Grows one side and shrinks neither: at 16:9, 720 x 576 becomes 1024 x 576, and 1920 x 800
// becomes 1920 x 1080.
void FitToAspect(LONG& width, LONG& height, AspectRatio aspect) {
    if (aspect.X <= 0 || aspect.Y <= 0) return;
    // MulDiv gives -1 for a result that is too large, which then grows nothing.
    const auto rows = static_cast<LONG>(std::llabs(height));
    if (const LONG fitted = MulDiv(rows, aspect.X, aspect.Y); fitted >= width) {
        width = fitted;
    } else if (const LONG fittedRows = MulDiv(width, aspect.Y, aspect.X); fittedRows > rows) {
        height = height < 0 ? -fittedRows : fittedRows;
    }
}

void ReduceFraction(LONG& numerator, LONG& denominator) {
    // Leaves zero and negative terms alone, so the divisor is never 0.
    if (std::min(numerator, denominator) < 2) return;
    const LONG divisor = std::gcd(numerator, denominator);
    numerator /= divisor;
    denominator /= divisor;
}

// Only ever enlarges: 720 x 576 with 16:15 pixels becomes 768 x 576.
SIZE ScaleToAspect(SIZE size, AspectRatio pixelAspect) {
    const auto [x, y] = pixelAspect;
    if (x < y) size.cy = Stretch(size.cy, y, x);
    if (x > y) size.cx = Stretch(size.cx, x, y);
    return size;
}

AspectRatio PixelAspectFromPicture(SIZE size, AspectRatio pictureAspect) {
    if (pictureAspect == AspectRatio{size.cx, size.cy}) return {};
    // Which way up the rows are stored says nothing of a pixel's shape.
    std::int64_t x = std::llabs(size.cy) * std::llabs(pictureAspect.X);
    std::int64_t y = std::llabs(size.cx) * std::llabs(pictureAspect.Y);
    // For 720 x 576 shown at 4:3, 2304 and 2160 share 144, which gives 16:15.
    const std::int64_t divisor = std::min(x, y) < 2 ? 1 : std::gcd(x, y);
    x /= divisor;
    y /= divisor;
    // Halving both terms keeps their ratio, nearly, until they fit a LONG.
    for (; std::max(x, y) > INT32_MAX; y /= 2) x /= 2;
    return {static_cast<LONG>(x), static_cast<LONG>(y)};
}

CodedAspect AspectRatioForCode(bool mpeg2, int code) {
    if (mpeg2) {
        // Codes below the first wrap to huge indexes, so one comparison rejects both ends.
        const unsigned index = static_cast<unsigned>(code) - kFirstDisplayAspectCode;
        if (index < std::size(kDisplayAspects)) return {false, kDisplayAspects[index]};
    } else if (code >= 0 && code < std::ssize(kPelHeights)) {
        return {true, {kPelWidth, kPelHeights[code]}};
    }
    return {};
}

AspectRatio PictureAspectFromCode(SIZE size, bool mpeg2, int code) {
    const CodedAspect coded = AspectRatioForCode(mpeg2, code);
    if (!coded.IsPixelAspect) return coded.Ratio;
    const SIZE display = ScaleToAspect(size, coded.Ratio);
    return {display.cx, display.cy};
}
