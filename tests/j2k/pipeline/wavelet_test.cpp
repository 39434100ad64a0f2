// The line-based transform against Annex F applied to whole arrays.
#include <cmath>

#include <gtest/gtest.h>

#include "j2k/pipeline/blocks/block_decoder.h"
#include "tests/j2k/fixtures/dice.h"

namespace j2k::test {
namespace {

using namespace param;

// Recomputes wavelet coefficients in plain double arithmetic on whole arrays and compares them
// with what the codec stores and reconstructs. An Array is addressed by absolute canvas
// coordinates, because their parity decides which samples are low-pass and which are high-pass.
// One level is two calls of AnalyseColumns followed by Deinterleaved for each band, and the low
// band is the input of the next level. ExpectBand decodes a band's code-block for comparison,
// while the second test compares reduced-resolution pictures instead.
struct Array {
    explicit Array(const Rect& dims) : Dims(dims), Values(dims.Area()) {}
    double& operator[](Point at) { return Values.at(Dims.IndexOf(at)); }

    Rect Dims;
    std::vector<double> Values;
};

// The filter taps of Table J.1 for 9/7, and equations F-9 and F-10 for 5/3.
std::vector<double> Analyse(const std::vector<double>& x, int first, bool reversible) {
    // Indexed by the distance from the centre tap, as both filters are symmetric. The high-pass
    // filter has only seven taps, so its fifth entry is 0.
    constexpr double kLow[] = {0.602949018236, 0.266864118443, -0.078223266529, -0.016864118443,
                               0.026748757411};
    constexpr double kHigh[] = {1.115087052457, -0.591271763114, -0.057543526229, 0.091271763114,
                                0};
    const int size = static_cast<int>(x.size());
    // A single sample is kept at an even position and doubled at an odd one. Returning here also
    // keeps the mirror period below from being zero.
    if (size == 1) return {first & 1 ? 2 * x[0] : x[0]};
    // Mirrors indices at both ends without repeating the end sample. For five samples the period
    // is 8: index -1 reads 1, and index 5 reads min(5, 8 - 5) = 3.
    const auto at = [&](int i) {
        const int folded = std::abs(i) % (2 * size - 2);
        return x[std::min(folded, 2 * size - 2 - folded)];
    };
    // Computed afresh from the input wherever it is needed, including mirrored positions, so the
    // low-pass samples do not depend on the order of the loop.
    const auto detail = [&](int i) { return at(i) - std::floor((at(i - 1) + at(i + 1)) / 2); };
    std::vector<double> y(size);
    for (int i = 0; i < size; ++i) {
        // The parity is that of the absolute position, not of the index in the array.
        const bool high = (first + i) & 1;
        if (reversible) {
            y[i] = high ? detail(i) : at(i) + std::floor((detail(i - 1) + detail(i + 1) + 2) / 4);
        } else {
            for (int k = -4; k <= 4; ++k) y[i] += (high ? kHigh : kLow)[std::abs(k)] * at(i + k);
        }
    }
    return y;
}

// Transforms the columns and returns them as rows, so that twice gives one level.
Array AnalyseColumns(Array array, bool reversible) {
    const Rect& dims = array.Dims;
    Array turned(dims.Transposed());
    for (int x = dims.X; x < dims.Right(); ++x) {
        std::vector<double> column;
        for (int y = dims.Y; y < dims.Bottom(); ++y) column.push_back(array[{y, x}]);
        // Rows are contiguous, so one copy from the row's first element places the whole
        // transformed column.
        std::ranges::copy(Analyse(column, dims.Y, reversible), &turned[{x, dims.Y}]);
    }
    return turned;
}

Array Deinterleaved(Array& array, Point high) {
    const Rect& dims = array.Dims;
    // Band position n stands for array position 2n + high, so the edges are rounded up. Rows 3 to
    // 7 give low positions 2 and 3 (rows 4 and 6) and high positions 1 to 3 (rows 3, 5 and 7).
    Array band(Rect::FromEdges((dims.Y - high.Y + 1) / 2, (dims.X - high.X + 1) / 2,
                               (dims.Bottom() - high.Y + 1) / 2, (dims.Right() - high.X + 1) / 2));
    for (int i = 0; i < band.Dims.Area(); ++i) {
        const Point at = band.Dims.PointAt(i);
        band[at] = array[at + at + high];
    }
    return band;
}

// Takes the coefficients straight from the band's code-blocks.
void ExpectBand(Subband& band, Array expected) {
    ASSERT_EQ(band.GetDims().Area(), expected.Dims.Area());
    if (expected.Dims.IsEmpty()) return;
    // The test images are at most 40 samples on a side, so one block is expected to hold a band.
    ASSERT_EQ(band.GetValidBlocks().Area(), 1);
    CodeBlockBuffer& block = *band.OpenBlock(band.GetValidBlocks().Origin());
    BlockDecoderState state;
    DecodeCodeBlock(state, block);
    const Point high = HighPassAxes(band.GetOrientation());
    // The step size is relative to the nominal range: 8 bits for the samples and one more for each
    // high-pass axis, so 2^10 for HH.
    const double step = std::ldexp(band.GetStepSize(), 8 + high.Y + high.X);
    for (int i = 0; i < expected.Dims.Area(); ++i) {
        const std::uint32_t word = block.Samples()[i];
        // Samples are sign and magnitude. The scaling moves the band's bit-planes down so that the
        // quantiser index becomes the integer part; for reversible bands the floor drops any
        // fraction below it.
        const double index = std::ldexp(word & ~kSignBit, band.GetMb() - kMagnitudeBits);
        const double magnitude = band.IsReversible() ? std::floor(index) : index * step;
        // The dead zone around 0 is two steps wide.
        const double tolerance = band.IsReversible() ? 0 : step;
        ASSERT_NEAR(word & kSignBit ? -magnitude : magnitude, expected.Values[i], tolerance);
    }
    band.CloseBlock(block);
}

TEST(Wavelet, CoefficientsAreThoseOfTheWholeArrayTransform) {
    Dice dice(1);
    // An ASSERT inside ExpectBand leaves only that function, so the loop itself has to stop at the
    // first failure.
    for (int trial = 0; trial < 200 && !HasFailure(); ++trial) {
        // The first hundred trials stay tiny, which makes single samples and empty bands frequent.
        const int longest = trial < 100 ? 6 : 40;
        const Rect area{dice.Between(0, 15), dice.Between(0, 15), dice.Between(1, longest),
                        dice.Between(1, longest)};
        const bool reversible = trial & 1;
        SCOPED_TRACE(testing::Message() << area << (reversible ? " 5/3" : " 9/7"));
        const Channels image = Paint({area, {Unsigned(8)}});
        Writer writer({area, {Unsigned(8)}});
        writer.Cod().SetBool(Srev, reversible);
        writer.Params<QcdParams>().SetFloat(Sqcd_SS, 0x1p-17f);
        const Bytes stream = writer.Write(image);
        EXPECT_EQ(LargestDifference(image, Read(stream)), 0);

        Array low(area);
        // Removes the level shift of unsigned 8-bit samples, as the encoder does before the
        // transform.
        for (int i = 0; i < area.Area(); ++i) low.Values[i] = image[0].Samples[i] - 128;
        const auto input = Codestream::CreateForInput(stream);
        Resolution* resolution = input->OpenTile({})->GetComponent(0).GetTopResolution();
        for (; resolution && resolution->GetLevel() > 0; resolution = resolution->GetLower()) {
            // The first call filters vertically and turns the array, the second filters
            // horizontally and turns it back. With 5/3 rounding this order affects the result.
            Array level = AnalyseColumns(AnalyseColumns(low, reversible), reversible);
            for (const Orientation band : {Orientation::HL, Orientation::LH, Orientation::HH}) {
                ExpectBand(resolution->GetSubband(band), Deinterleaved(level, HighPassAxes(band)));
            }
            low = Deinterleaved(level, {});
        }
        // The chain of resolutions ends early exactly when nothing is left to transform.
        ASSERT_EQ(resolution == nullptr, low.Dims.IsEmpty());
        if (resolution) ExpectBand(resolution->GetSubband(Orientation::LL), low);
    }
}

TEST(Wavelet, DiscardingLevelsGivesTheLowPassBandOfEachTile) {
    const Layout layout{{3, 5, 45, 67}, {Unsigned(8)}, {{1, 2}, {29, 33}}};
    const Channels image = Paint(layout);
    for (const bool reversible : {true, false}) {
        Writer writer(layout);
        writer.Cod().SetBool(Srev, reversible);
        writer.Params<QcdParams>().SetFloat(Sqcd_SS, 0x1p-15f);
        const Bytes stream = writer.Write(image);
        for (int tile = 0; tile < 6; ++tile) {
            Array low(layout.Tiles.CellRect({tile / 3, tile % 3}, layout.Image));
            // No level shift is needed here: the low-pass filters pass a constant offset
            // unchanged.
            for (int i = 0; i < low.Dims.Area(); ++i) low.Values[i] = image[0][low.Dims.PointAt(i)];
            for (int discarded = 1; discarded <= 3; ++discarded) {
                Array level = AnalyseColumns(AnalyseColumns(low, reversible), reversible);
                low = Deinterleaved(level, {});
                const Channel reduced = Read(stream, {.DiscardLevels = discarded})[0];
                for (int i = 0; i < low.Dims.Area(); ++i) {
                    // Filtering can overshoot the sample range, hence the clamp. Rounding to
                    // integers accounts for 0.5 and quantisation for the small rest.
                    ASSERT_NEAR(reduced[low.Dims.PointAt(i)], std::clamp(low.Values[i], 0.0, 255.0),
                                0.51);
                }
            }
        }
        // The stream has three levels, so asking to discard a fourth must be refused.
        EXPECT_EQ(StatusOf([&] { Read(stream, {.DiscardLevels = 4}); }), J2kStatus::CorruptStream);
    }
}

}  // namespace
}  // namespace j2k::test
