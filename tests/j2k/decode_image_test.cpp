/*
 * Decodes reference streams, whole, cut short or with bytes changed, and checks the status and the
 * bitmap that come out. The decoder writes into a bitmap of the caller's, so size, stride, sign of
 * the height and bit depth of that bitmap are tested as well. Reference looks up one case by name,
 * Decode gives the status for a bitmap passed in, and Decoded returns the bitmap. Damaged streams
 * are made from copies, since the reference cases are shared by the tests.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "j2k/codestream/markers/marker_codes.h"
#include "tests/j2k/fixtures/stream_parts.h"

namespace j2k::test {
namespace {

using enum J2kStatus;

TEST(DecodeImage, DecodesEveryReferenceStreamWithinItsTolerance) {
    // Fixes the number of cases, so that the loop cannot pass because some were lost.
    ASSERT_EQ(ReferenceCases().size(), 74u);
    for (const ReferenceCase& reference : ReferenceCases()) {
        SCOPED_TRACE(reference.Name);
        const Bitmap decoded = Decoded(reference.Codestream, reference.Expected, reference.Info);
        EXPECT_LE(LargestDifference(decoded, reference.Expected), reference.Tolerance);
    }
}

TEST(DecodeImage, RefusesABitmapThatIsTooSmallAndLeavesItUntouched) {
    Bitmap shortRows(67, 45, 24);
    // A row takes 67 * 3 = 201 bytes, so this stride is one byte short.
    shortRows.Params.Stride = 67 * 3 - 1;
    Bitmap negativeStride(67, 45, 24);
    negativeStride.Params.Stride *= -1;
    // Each bitmap fails in one respect against the picture of 67 by 45 in 24 bits: a column or a
    // row too few, also with the height negated, too few bits, or a bad stride.
    for (Bitmap bitmap : {Bitmap(66, 45, 24), Bitmap(67, 44, 24), Bitmap(67, -44, 24),
                          Bitmap(67, 45, 8), shortRows, negativeStride}) {
        const Bytes before = bitmap.Data;
        EXPECT_EQ(Decode(Reference("tiles").Codestream, bitmap), InvalidParameters);
        EXPECT_EQ(bitmap.Data, before);
    }
}

TEST(DecodeImage, PutsASmallerPictureInTheFirstRowsAndBlanksTheRest) {
    const ReferenceCase& reference = Reference("rgb-reversible");
    const Bitmap expected = Bitmap(80, 50, 24).Fill([&](int row, int sample) {
        // The picture fills the top left corner, and the samples right of column 67 and below row
        // 45 must be 0.
        return row < 45 && sample < 67 * 3 ? reference.Expected.Get(row, sample) : 0;
    });
    EXPECT_EQ(Decoded(reference.Codestream, expected).Data, expected.Data);
}

TEST(DecodeImage, NegativeHeightTurnsOnlyColourAndEightBitRowsOver) {
    for (const auto& [name, turned] : {std::pair{"rgba", true},
                                       {"gray8", true},
                                       {"gray12", false},
                                       {"gray16", false},
                                       {"uyvy-field", false}}) {
        SCOPED_TRACE(name);
        const ReferenceCase& reference = Reference(name);
        Bitmap expected = reference.Expected;
        // A negative height marks a bitmap whose rows run from the top down. The sign alone
        // changes here, so for the names not turned the same bytes are expected as before.
        expected.Params.Height *= -1;
        if (turned) {
            expected.Fill([&](int row, int i) {
                // Row 0 takes the last row of the reference, row 1 the one before it, and so on.
                return reference.Expected.Get(expected.Rows() - 1 - row, i);
            });
        }
        EXPECT_EQ(LargestDifference(Decoded(reference.Codestream, expected), expected), 0);
    }
}

TEST(DecodeImage, RowsBoundForUyvyAreNotConverted) {
    const ReferenceCase& reference = Reference("uyvy");
    // The stream information declares sYCC, which would call for a conversion to RGB in other
    // bitmaps, yet the expected samples are those of the reference as it stands.
    EXPECT_EQ(
        LargestDifference(Decoded(reference.Codestream, reference.Expected, StreamInfoFor(kSycc)),
                          reference.Expected),
        0);
}

TEST(DecodeImage, AFrameCutAnywhereAfterSizDecodesFromWhatArrived) {
    for (const char* name : {"rgb-rate-20", "order-pcrl", "sop-eph", "packed-ppt", "packed-ppm",
                             "tile-overrides", "tile-parts-interleaved"}) {
        SCOPED_TRACE(name);
        const ReferenceCase& reference = Reference(name);
        const std::span stream(reference.Codestream);
        // Two bytes of SOC, two of the SIZ marker and a segment of 38 + 3 * 3 = 47 bytes for three
        // components.
        const std::size_t sizEnd = 51;
        // Tries each length in the headers, up to 200, and then steps by 61 to keep the number of
        // decodes low.
        for (std::size_t length = 0; length < stream.size(); length += length < 200 ? 1 : 61) {
            Bitmap bitmap = reference.Expected;
            ASSERT_EQ(Decode(stream.first(length), bitmap), length < 2        ? NotACodestream
                                                            : length < sizEnd ? MarkerRejected
                                                                              : Ok)
                << length;
        }
    }
}

TEST(DecodeImage, MoreDataNeverGivesAWorsePicture) {
    const ReferenceCase& reference = Reference("style-terminate-all");
    const std::span stream(reference.Codestream);
    double before = 0;
    // Starts at 150 and adds 97 bytes at a time. A loss of 0.1 dB is allowed at each step, as a
    // few more passes may raise the error slightly.
    for (std::size_t length = 150; length < stream.size(); length += 97) {
        const double psnr =
            Psnr(Decoded(stream.first(length), reference.Expected), reference.Expected);
        EXPECT_GE(psnr, before - 0.1) << length;
        before = psnr;
    }
    EXPECT_GT(before, 40);
}

TEST(DecodeImage, FindsTilePartsWhoseLengthIsWrong) {
    const ReferenceCase& reference = Reference("tiles");
    Bytes stream = reference.Codestream;
    // Byte 9 from the SOT marker is the low byte of the tile-part's length, after the marker, the
    // segment length and the tile index. The decoder must find the next tile-part although the
    // length now points elsewhere.
    stream[FindMarker(stream, kSOT) + 9] += 5;
    EXPECT_EQ(LargestDifference(Decoded(stream, reference.Expected), reference.Expected), 0);
}

// Transformation byte 1 is the reversible 5/3 filter, and with the colour transform the RCT,
// whatever the quantisation style: a scalar style gives the exponents (E-2), and its steps go
// unused. Steps of exactly 1 (E-3 with mantissa 0 and the band's nominal range as its exponent)
// leave a lossless stream lossless. A QCC with one more guard bit and one exponent fewer speaks
// for its component alone, in either style.
TEST(DecodeImage, AReversibleTileTakesItsExponentsFromAnyQuantisationStyle) {
    constexpr int kGuardBits = 2;
    // Five levels: one low band and three more for each level.
    constexpr int kBands = 16;
    constexpr int kScalarExpounded = 2;
    // Eight bits, one more for the colour transform, and the gain of each high-pass filter.
    const auto range = [](int band) { return 9 + (band == 0 ? 0 : band % 3 == 0 ? 2 : 1); };
    const auto quantisation = [&](int component, int guardBits, bool steps) {
        Bytes body;
        if (component >= 0) body.push_back(static_cast<std::uint8_t>(component));
        body.push_back(static_cast<std::uint8_t>(guardBits << 5 | (steps ? kScalarExpounded : 0)));
        // The guard bits and the exponent add up to the same magnitude bits.
        for (int band = 0; band < kBands; ++band) {
            // For band 0, two guard bits go with exponent 9 and three with exponent 8, so both add
            // up to 11.
            const int exponent = range(band) + kGuardBits - guardBits;
            // An expounded step is 16 bits, the exponent in the top five and the mantissa, here 0,
            // in the other eleven. Without quantisation one byte holds the exponent in its top
            // five bits.
            AppendField(body, steps ? exponent << 11 : exponent << 3, steps ? 2 : 1);
        }
        return Segment{component >= 0 ? kQCC : kQCD, body};
    };

    const Bitmap picture = Picture(16, 16, 24);
    const StreamParts lossless(Encoded(picture));
    const auto qcd = std::ranges::find(lossless.Header, kQCD, &Segment::Code);
    ASSERT_NE(qcd, lossless.Header.end());
    // Confirms that the lambda rebuilds the encoder's own QCD, so the variants below differ from
    // it just as intended.
    ASSERT_EQ(qcd->Body, quantisation(-1, kGuardBits, false).Body);
    const struct {
        const char* What;
        Segments Quantisation;
    } cases[] = {
        {"QCD expounded", {quantisation(-1, kGuardBits, true)}},
        {"QCC expounded",
         {quantisation(-1, kGuardBits, false), quantisation(1, kGuardBits + 1, true)}},
        {"QCD expounded, QCC not",
         {quantisation(-1, kGuardBits, true), quantisation(1, kGuardBits + 1, false)}},
    };
    for (const auto& [what, segments] : cases) {
        StreamParts parts = lossless;
        // The iterator belongs to the header of lossless, so its distance from the start is
        // applied to the copy. The new segments go in where the QCD was removed.
        const auto at = parts.Header.erase(parts.Header.begin() + (qcd - lossless.Header.begin()));
        parts.Header.insert(at, segments.begin(), segments.end());
        Bitmap decoded(16, 16, 24);
        EXPECT_EQ(Decode(parts.Join(), decoded), Ok) << what;
        EXPECT_EQ(LargestDifference(decoded, picture), 0) << what;
    }
}

TEST(DecodeImage, HeaderValuesOutsideTheStandardGiveAStatus) {
    // Each case overwrites a few bytes counted from the first occurrence of a marker. Offset 1
    // hits the second byte of the marker, so that the segment is no longer recognised; offset 4 is
    // the first byte after the segment's length. For example, {5, 4} at offset 10 of COD means
    // blocks 2^7 wide and 2^6 high, 8192 samples where 4096 is the limit.
    const struct {
        const char* What;
        const char* Stream;
        MarkerCode Marker;
        int Offset;  // From the marker.
        Bytes Value;
        J2kStatus Status;
    } cases[] = {
        {"no SOC", "gray8", kSOC, 1, {0x50}, NotACodestream},
        {"no SIZ", "gray8", kSIZ, 1, {0x52}, MarkerRejected},
        {"a profile", "gray8", kSIZ, 4, {0, 4}, MarkerRejected},
        {"a width over 31 bits", "gray8", kSIZ, 6, {0x80}, MarkerRejected},
        {"a huge width", "gray8", kSIZ, 6, {0x7F}, InvalidParameters},
        {"an offset past the image", "gray8", kSIZ, 17, {67}, InvalidParameters},
        {"empty tiles", "gray8", kSIZ, 22, {0, 0, 0, 0}, InvalidParameters},
        {"17 bits", "gray8", kSIZ, 40, {16}, UnsupportedBitDepth},
        {"no sub-sampling factor", "gray8", kSIZ, 41, {0}, InvalidParameters},
        {"no COD", "gray8", kCOD, 1, {0x6F}, InvalidParameters},
        {"a reserved style bit", "gray8", kCOD, 4, {0x20}, MarkerRejected},
        {"a sixth order", "gray8", kCOD, 5, {5}, MarkerRejected},
        {"no layers", "gray8", kCOD, 6, {0, 0}, InvalidParameters},
        {"a colour transform of gray", "gray8", kCOD, 8, {1}, InvalidParameters},
        {"33 levels", "gray8", kCOD, 9, {33}, MarkerRejected},
        {"huge blocks", "gray8", kCOD, 10, {200}, MarkerRejected},
        {"8192 samples in a block", "gray8", kCOD, 10, {5, 4}, InvalidParameters},
        {"another block coder", "gray8", kCOD, 12, {0x40}, InvalidParameters},
        {"a third wavelet", "gray8", kCOD, 13, {2}, MarkerRejected},
        {"precincts of one sample", "order-lrcp", kCOD, 15, {0}, InvalidParameters},
        {"no QCD", "gray8", kQCD, 1, {0x6F}, InvalidParameters},
        {"a fourth quantiser", "gray8", kQCD, 4, {0x43}, MarkerRejected},
        {"a huge shift", "roi-shift", kRGN, 6, {200}, InvalidParameters},
        {"a sixth order in POC", "order-change", kPOC, 10, {5}, MarkerRejected},
        {"a tile outside the grid", "gray8", kSOT, 5, {1}, InvalidParameters},
        {"an SOP out of sequence before a sound packet", "sop-eph", kSOP, 5, {9}, Ok},
        {"no EPH", "sop-eph", kEPH, 0, {0}, CorruptStream},
    };
    for (const auto& damage : cases) {
        // A copy, so that the damage of one case does not reach the next one that uses the same
        // stream.
        Bytes stream = Reference(damage.Stream).Codestream;
        std::ranges::copy(damage.Value,
                          stream.begin() + FindMarker(stream, damage.Marker) + damage.Offset);
        Bitmap bitmap = Reference(damage.Stream).Expected;
        EXPECT_EQ(Decode(stream, bitmap), damage.Status) << damage.What;
    }
}

}  // namespace
}  // namespace j2k::test
