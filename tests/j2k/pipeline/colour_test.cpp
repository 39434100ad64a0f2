// Known sRGB colours are taken into each enumerated colour space by that space's own definition,
// and must come back from the decoder.
#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "tests/j2k/fixtures/channels.h"

namespace j2k::test {
namespace {

// In units of 256 codes of eight bits.
using Colour = std::array<double, 3>;
using Matrix = std::array<Colour, 3>;

// From linear sRGB to the linear primaries of other spaces.
constexpr Matrix kToYPbPr{
    {{0.7152, 0.2849, 0.0000}, {0.0178, 0.9821, -0.0000}, {0.0177, 0.0472, 0.9350}}};
// Each row sums to about 1, so that white and greys keep three equal parts.
constexpr Matrix kToRomm{
    {{0.5229, 0.3467, 0.1302}, {0.0892, 0.8628, 0.0481}, {0.0177, 0.1094, 0.8727}}};

template <class Function>
Colour Each(Colour colour, Function function) {
    for (double& value : colour) value = function(value);
    return colour;
}

// Undoes the sRGB tone curve, because the matrices and VideoTone work on linear light.
Colour Linear(const Colour& srgb) {
    return Each(srgb, [](double v) {
        return v < 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    });
}

Colour Times(const Matrix& m, const Colour& c) {
    const auto row = [&](int i) { return m[i][0] * c[0] + m[i][1] * c[1] + m[i][2] * c[2]; };
    return {row(0), row(1), row(2)};
}

// The two pieces meet at 0.018, where both give about 0.081.
Colour VideoTone(const Colour& linear) {
    return Each(linear,
                [](double v) { return v < 0.018 ? 4.5 * v : 1.099 * std::pow(v, 0.45) - 0.099; });
}

// Luma and two colour differences of -0.5 to 0.5, each then scaled and offset in 8-bit codes.
Colour Ycc(const Colour& rgb, Colour spans, Colour zeros, double red = 0.299, double blue = 0.114) {
    const double y = red * rgb[0] + (1 - red - blue) * rgb[1] + blue * rgb[2];
    // The divisors bring the differences to at most 0.5 either way: with blue at 0.114, pure blue
    // gives (1 - 0.114) / 1.772 = 0.5.
    Colour ycc{y, (rgb[2] - y) / (2 - 2 * blue), (rgb[0] - y) / (2 - 2 * red)};
    for (int c = 0; c < 3; ++c) ycc[c] = (ycc[c] * spans[c] + zeros[c]) / 256;
    return ycc;
}

Colour FromSrgb(int space, const Colour& srgb) {
    constexpr Colour kVideoSpans{219, 224, 224};
    constexpr Colour kVideoZeros{16, 128, 128};
    switch (space) {
    case kYCbCr2:
    case kYCbCr3:
    case kYcck:
    case kSycc: return Ycc(srgb, {256, 256, 256}, {0, 128, 128});
    case kEsycc: return Ycc(srgb, {256, 128, 128}, {0, 128, 128});
    case kYCbCr1: return Ycc(VideoTone(Linear(srgb)), kVideoSpans, kVideoZeros);
    case kPhotoYcc:
        // The factors 1.772 and 1.402 cancel the divisors in Ycc, so that the differences B - Y
        // and R - Y are scaled by 111.40 and 135.64 directly.
        return Ycc(VideoTone(Linear(srgb)), {256 / 1.402, 111.40 * 1.772, 135.64 * 1.402},
                   {0, 156, 137});
    case kYPbPr1125:
    case kYPbPr1250:
        return Ycc(VideoTone(Times(kToYPbPr, Linear(srgb))), kVideoSpans, kVideoZeros, 0.2122,
                   0.0865);
    case kCmy:
    // Black becomes 1, one code past the largest, until SwatchStream clamps it.
    case kCmyk: return Each(srgb, [](double v) { return 1 - v; });
    // Squeezes 0 to 1 into 0.375 to 0.875, which leaves room for values below and above the sRGB
    // range.
    case kEsrgb: return Each(srgb, [](double v) { return v / 2 + 0.375; });
    case kRommRgb:
        return Each(Times(kToRomm, Linear(srgb)), [](double v) { return std::pow(v, 1 / 1.8); });
    default: return srgb;
    }
}

constexpr Colour kColours[] = {{0, 0, 0},       {255, 255, 255}, {128, 128, 128}, {20, 20, 20},
                               {200, 70, 60},   {70, 180, 90},   {60, 80, 210},   {230, 200, 80},
                               {194, 150, 130}, {98, 122, 157}};
constexpr int kColourCount = std::size(kColours);

// Codes the colours as one row of pixels, each channel at its own depth. The space decides only
// how the samples are computed here; the caller has to name it to the decoder again through
// StreamInfoFor.
Bytes SwatchStream(int space, std::array<int, 3> bits, bool reversible) {
    const Layout layout{{0, 0, 1, kColourCount},
                        {Unsigned(bits[0]), Unsigned(bits[1]), Unsigned(bits[2])}};
    Channels image = Paint(layout);
    for (int x = 0; x < kColourCount; ++x) {
        const Colour coded = FromSrgb(space, Each(kColours[x], [](double v) { return v / 256; }));
        for (int c = 0; c < 3; ++c) {
            // Half of full scale, 128 / 256, is 512 at 10 bits and 2048 at 12.
            image[c].Samples[x] =
                std::clamp<int>(std::lround(std::ldexp(coded[c], bits[c])), 0, (1 << bits[c]) - 1);
        }
    }
    Writer writer(layout);
    writer.Cod().SetBool(param::Srev, reversible);
    // The components are already in the tested space; the codestream's own transform would mix
    // them once more.
    writer.Cod().SetBool(param::SGcod_ColorTrans, false);
    // A fine step keeps the quantisation error of the irreversible runs within the tolerance of
    // the test.
    writer.Params<QcdParams>().SetFloat(param::Sqcd_SS, 0x1p-16f);
    return writer.Write(image);
}

TEST(Colour, EveryEnumeratedSpaceComesBackAsSrgb) {
    const Bitmap expected = Bitmap(kColourCount, 1, 24).Fill([](int, int i) {
        // Bitmap bytes run blue, green, red: byte 3 is the blue of colour 1, kColours[1][2].
        return static_cast<int>(kColours[i / 3][2 - i % 3]);
    });
    for (const int space : {kYCbCr1, kYCbCr2, kYCbCr3, kPhotoYcc, kCmy, kCmyk, kYcck, kSrgb, kSycc,
                            kEsrgb, kRommRgb, kYPbPr1125, kYPbPr1250, kEsycc,
                            // These pass as they are.
                            kBilevel, kBilevel2, kGreyscale, kCieLab, kCieJab, kIccProfile}) {
        // In the last set each channel has a different depth, so a scale taken from one channel
        // would spoil the others.
        for (const std::array<int, 3> bits :
             {std::array{8, 8, 8}, {10, 10, 10}, {12, 12, 12}, {16, 16, 16}, {12, 10, 16}}) {
            for (const bool reversible : {true, false}) {
                const Bitmap decoded =
                    Decoded(SwatchStream(space, bits, reversible), expected, StreamInfoFor(space));
                // Eight bits of a wider space are coarser than eight bits of sRGB.
                EXPECT_LE(LargestDifference(decoded, expected), bits[0] == 8 ? 3 : 1)
                    << "space " << space << ", " << bits[0] << " bits, reversible " << reversible;
            }
        }
    }
}

}  // namespace
}  // namespace j2k::test
