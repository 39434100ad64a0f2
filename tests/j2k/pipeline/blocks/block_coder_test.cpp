#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>
#include <utility>

#include "j2k/pipeline/blocks/block_decoder.h"
#include "j2k/pipeline/blocks/block_encoder.h"
#include "j2k/pipeline/blocks/slopes.h"
#include "tests/j2k/pipeline/blocks/textbook_decoder.h"

namespace j2k {
namespace {

using Samples = std::vector<std::uint32_t>;

constexpr int kMissingMsbs = 1;
// Four samples wide.
constexpr Size kTallBlock{1024, 4};

class BlockCoder : public testing::Test {
protected:
    // One sample in `rarity` is non-zero, with up to `planes` bits, small values being likelier.
    void Fill(Size size, int style, int planes, unsigned rarity) {
        Shape(size, style, planes);
        for (std::uint32_t& sample : original_) {
            if (random_() % rarity != 0) continue;
            const std::uint32_t bits = random_() % (1u << planes);
            const std::uint32_t magnitude = bits >> random_() % planes;
            if (magnitude) sample = magnitude << LastPlane() | (random_() & kSignBit);
        }
    }

    // Samples of `planes` bits that `value` gives for each row and column.
    template <class Pattern>
    void FillWith(Size size, int style, int planes, Pattern value) {
        Shape(size, style, planes);
        for (int i = 0; i < size.Area(); ++i) {
            const int sample = value(i / size.Width, i % size.Width);
            original_[i] = std::abs(sample) << LastPlane() | (sample < 0 ? kSignBit : 0);
        }
    }

    // A block of `planes` planes below kMissingMsbs, all zero.
    void Shape(Size size, int style, int planes) {
        block_.SetSize(size);
        block_.SetStyle(style);
        block_.SetOrientation(static_cast<Orientation>(random_() % 4));
        block_.SetMissingMsbs(kMissingMsbs);
        block_.SetKmax(kMissingMsbs + planes);
        block_.SetPassCount(PassesOfPlanes(planes));
        original_.assign(size.Area(), 0);
    }

    int LastPlane() const { return kMagnitudeBits - block_.GetKmax(); }
    int ByteCount(int passes) const {
        return std::accumulate(block_.PassLengths(), block_.PassLengths() + passes, 0);
    }

    void Encode(std::uint16_t threshold = 1, float weight = 1) {
        const int capacity = RoundUp(block_.GetSize().Height, 4) * block_.GetSize().Width + 64;
        block_.ReserveSamples(capacity);
        std::fill_n(block_.Samples(), capacity, 0xFFFFFFFF);
        std::ranges::copy(original_, block_.Samples());
        BlockEncoderState state;
        EncodeCodeBlock(state, block_, reversible_, threshold, weight);
    }

    Samples Decode(int passes) {
        block_.SetPassCount(passes);
        BlockDecoderState state;
        DecodeCodeBlock(state, block_);
        return {block_.Samples(), block_.Samples() + original_.size()};
    }

    Samples Lossless() const {
        Samples samples = original_;
        for (std::uint32_t& sample : samples) sample |= sample ? 1u << (LastPlane() - 1) : 0;
        return samples;
    }

    // What the first passes give when all the bytes of their segment are there to read.
    Samples DecodeUncut(int passes, int total) {
        int end = 0;
        while (end < passes) end += PassesInSegment(block_.GetStyle(), end, total - end);
        const int rest = ByteCount(end) - ByteCount(passes);
        block_.PassLengths()[passes - 1] += rest;
        const Samples samples = Decode(passes);
        block_.PassLengths()[passes - 1] -= rest;
        return samples;
    }

    // A cut inside the last pass can take from an earlier pass of its segment a byte that that
    // pass needs (one after 0xFF with a carry, which ones after the cut overshoot). The earlier
    // pass is then noise from made-up bytes, and only then may it end the decoding.
    void ExpectCutsInTheLastPassDecodeByTheBook(int passes, int total) {
        std::uint32_t* lengths = block_.PassLengths();
        const Samples sound = DecodeUncut(passes - 1, total);
        for (const std::uint32_t cut :
             {lengths[passes - 1] / 2, std::min(lengths[passes - 1], 1u)}) {
            lengths[passes - 1] -= cut;
            const Samples samples = Decode(passes);
            if (samples != test::DecodeByTheBook(block_, passes)) {
                const std::uint32_t last = std::exchange(lengths[passes - 1], 0);
                lengths[passes - 2] += last;
                EXPECT_NE(test::DecodeByTheBook(block_, passes - 1), sound) << passes;
                lengths[passes - 2] -= last;
                lengths[passes - 1] = last;
            }
            lengths[passes - 1] += cut;
        }
    }

    void ExpectNoMarkers(int passes) const {
        const std::uint8_t* bytes = block_.Bytes();
        for (int i = 1, count = ByteCount(passes); i < count; ++i) {
            EXPECT_FALSE(bytes[i - 1] == 0xFF && bytes[i] > 0x8F) << i;
        }
        for (int pass = 1; pass <= passes; ++pass) {
            EXPECT_FALSE(ByteCount(pass) > 0 && bytes[ByteCount(pass) - 1] == 0xFF) << pass;
        }
    }

    std::mt19937 random_{7};
    bool reversible_ = true;
    CodeBlockBuffer block_;
    Samples original_;
};

TEST_F(BlockCoder, EveryCutDecodesByTheBookInEveryStyle) {
    block_.Resilient = true;
    for (int round = 0; round < 192; ++round) {
        SCOPED_TRACE(round);
        const Size size{1 + static_cast<int>(random_() % 13), 1 + static_cast<int>(random_() % 36)};
        Fill(size, round % 64, 7, std::array{1, 5, 40}[round / 64]);
        Encode();
        const int total = block_.GetPassCount();
        ExpectNoMarkers(total);
        for (int passes = 1; passes <= total; ++passes) {
            const Samples expected = DecodeUncut(passes, total);
            ASSERT_EQ(test::DecodeByTheBook(block_, passes), expected) << passes;
            ASSERT_EQ(Decode(passes), expected) << passes;
        }
        ASSERT_EQ(Decode(total), Lossless());
        ASSERT_FALSE(block_.Incomplete);
    }
}

// Every sample is significant from the first plane on, so that groups and whole blocks are refined
// at once wherever the arithmetic decoder can take their decisions together.
TEST_F(BlockCoder, DenseBlocksDecodeByTheBookAtEveryCut) {
    block_.Resilient = true;
    for (int round = 0; round < 96; ++round) {
        SCOPED_TRACE(round);
        const bool large = round % 8 == 0;
        const Size size = large ? Size{64, 64}
                                : Size{1 + static_cast<int>(random_() % 20),
                                       1 + static_cast<int>(random_() % 70)};
        constexpr int kPlanes = 12;
        Fill(size, round % 64, kPlanes, 1);
        // Most lower bits are 0, so that the contexts settle; the rest break the runs.
        const unsigned rarity = std::array{2, 50, 100000}[round % 3];
        for (std::uint32_t& sample : original_) {
            const std::uint32_t bits = random_() % rarity == 0 ? random_() : 0;
            const std::uint32_t magnitude = 1u << (kPlanes - 1) | (bits & ((1u << kPlanes) - 1));
            sample = magnitude << LastPlane() | (random_() & kSignBit);
        }
        Encode();
        const int total = block_.GetPassCount();
        for (int passes = large ? total : 1; passes <= total; ++passes) {
            const Samples expected = DecodeUncut(passes, total);
            ASSERT_EQ(test::DecodeByTheBook(block_, passes), expected) << passes;
            ASSERT_EQ(Decode(passes), expected) << passes;
        }
        ASSERT_EQ(Decode(total), Lossless());
    }
}

// Half the samples are significant from the top plane on and the others 0 beside them, so that in
// quiet blocks the decoder takes a group's insignificant samples, and its refinements that share a
// context, at once. A few of the others are not 0, so that a quiet plane finds them.
TEST_F(BlockCoder, MixedBlocksDecodeByTheBookAtEveryCut) {
    using Pattern = bool (*)(int y, int x);
    const Pattern patterns[] = {
        [](int y, int x) { return (y + x) % 2 == 0; },
        [](int y, int) { return y % 2 == 0; },
        [](int, int x) { return x % 2 == 0; },
    };
    block_.Resilient = true;
    for (int round = 0; round < 128; ++round) {
        SCOPED_TRACE(round);
        const int planes = round % 2 ? 16 : 8;
        const bool large = round % 4 < 2;
        const Size size = large ? std::array{Size{64, 64}, kTallBlock}[round / 4 % 2]
                                : Size{1 + static_cast<int>(random_() % 20),
                                       1 + static_cast<int>(random_() % 70)};
        const Pattern high = patterns[round % 3];
        const unsigned rarity = std::array{1000000, 200, 20}[round / 2 % 3];
        FillWith(size, round % 64, planes, [&](int y, int x) {
            if (high(y, x)) return (y * x) % 3 ? (1 << planes) - 1 : 1 - (1 << planes);
            return random_() % rarity == 0 ? 1 << random_() % (planes - 1) : 0;
        });
        Encode();
        const int total = block_.GetPassCount();
        // Every cut of a large block would take the reference decoder too long.
        for (int passes = 1; passes <= total; passes += large ? 1 + random_() % 9 : 1) {
            const Samples expected = DecodeUncut(passes, total);
            ASSERT_EQ(test::DecodeByTheBook(block_, passes), expected) << passes;
            ASSERT_EQ(Decode(passes), expected) << passes;
        }
        ASSERT_EQ(Decode(total), Lossless());
    }
}

// Pictures that cost few bytes leave the most to the bytes that a decoder makes up past the end of
// a segment: however long that is, a pass that an encoder wrote is decoded, whole or cut short.
TEST_F(BlockCoder, PredictablePicturesCutAnywhereDecodeByTheBook) {
    using Pattern = int (*)(int y, int x);
    const Pattern patterns[] = {
        [](int, int) { return -128; },
        // Its refinement bits are all ones, which the encoder leaves out of raw passes.
        [](int, int) { return 127; },
        // Cut inside a pass, its segment can lose a carry that an earlier pass needs.
        [](int, int) { return 85; },
        [](int y, int x) { return (y + x) % 2 ? 127 : -3; },
        [](int y, int x) { return ((7 * y + 3 * x) % 16 - 8) * 16; },
        [](int y, int x) { return (y + x) % 192 - 64; },
        // In stripes, a pass of its own can take in a thousand made-up bits.
        [](int y, int x) { return (y * y + x) % 4 * 64 - 127; },
    };
    const int styles[] = {0,
                          kBypass,
                          kTerminateEachPass,
                          kBypass | kTerminateEachPass,
                          kResetContexts,
                          kVerticallyCausal,
                          kPredictableTermination,
                          kSegmentationSymbols,
                          kAllBlockStyles};
    for (const Size size : {Size{64, 64}, {4, 1024}, {5, 37}}) {
        for (const int style : styles) {
            for (const Pattern pattern : patterns) {
                SCOPED_TRACE(testing::Message() << size.Height << "x" << size.Width << ", style "
                                                << style << ", pattern " << pattern(0, 1));
                FillWith(size, style, 8, pattern);
                Encode();
                const int total = block_.GetPassCount();
                ASSERT_EQ(Decode(total), Lossless());
                for (int passes = 1; passes <= total; ++passes) {
                    const Samples sound = DecodeUncut(passes, total);
                    ASSERT_EQ(test::DecodeByTheBook(block_, passes), sound) << passes;
                    ASSERT_EQ(Decode(passes), sound) << passes;
                    if (passes > 1) ExpectCutsInTheLastPassDecodeByTheBook(passes, total);
                }
            }
        }
    }
}

// Every pass that a block claims is decoded, though only the 1-bits made up past the end of its
// segment feed it: an encoder may leave those bytes out. Here every pass has a byte or none.
TEST_F(BlockCoder, PassesThatOnlyMadeUpBytesFeedDecodeByTheBook) {
    constexpr int kPasses = PassesOfPlanes(kDecodablePlanes - kMissingMsbs);
    block_.ReservePasses(kPasses);
    block_.ReserveBytes(kPasses, false);
    int deep = 0;
    for (int style = 0; style <= kAllBlockStyles; ++style) {
        SCOPED_TRACE(style);
        Shape({64, 64}, style, kDecodablePlanes - kMissingMsbs);
        std::generate_n(block_.PassLengths(), kPasses, [&] { return random_() % 2; });
        std::generate_n(block_.Bytes(), kPasses, [&] { return random_(); });
        const Samples whole = test::DecodeByTheBook(block_, kPasses);
        EXPECT_EQ(Decode(kPasses), whole);
        // A decoder that stopped after 256 made-up bits would read this block otherwise.
        deep += test::DecodeByTheBook(block_, kPasses, 256) != whole;
    }
    EXPECT_GE(deep, 48);
}

// Whatever the wavelet, rate allocation can keep the whole of a block that it has room for.
TEST_F(BlockCoder, ExtremeShapesAndDepthsAreLosslessAndEndOnATruncationPoint) {
    for (const bool reversible : {true, false}) {
        reversible_ = reversible;
        for (const Size size : {Size{64, 64}, {4, 1024}, {1024, 4}, {1021, 1}, {1, 1024}, {1, 1}}) {
            for (const auto& [planes, rarity] : {std::pair{29, 1}, {3, 300}}) {
                SCOPED_TRACE(testing::Message()
                             << (reversible ? "5/3 " : "9/7 ") << size.Height << "x" << size.Width
                             << ", " << planes << " planes");
                Fill(size, 0, planes, rarity);
                Encode();
                const int passes = block_.GetPassCount();
                int kept = passes;
                while (kept > 0 && block_.PassSlopes()[kept - 1] == 0) --kept;
                if (reversible) {
                    EXPECT_EQ(kept, passes);
                }
                EXPECT_EQ(test::DecodeByTheBook(block_, passes), Lossless());
                EXPECT_EQ(Decode(kept), Lossless());
            }
        }
    }
}

TEST_F(BlockCoder, SlopesMatchTheErrorThatThePassesRemove) {
    Fill({64, 64}, 0, 12, 2);
    Encode();
    const auto error = [this](int passes) {
        const Samples decoded = Decode(passes);
        double sum = 0;
        for (std::size_t i = 0; i < decoded.size(); ++i) {
            sum += std::pow((decoded[i] & ~kSignBit) - double(original_[i] & ~kSignBit), 2);
        }
        return std::ldexp(sum, -2 * 30 - 16);
    };
    int points = 0;
    for (int from = 0, to = 1; to <= PassesOfPlanes(8); ++to) {
        if (block_.PassSlopes()[to - 1] == 0) continue;
        const double slope = (error(from) - error(to)) / (ByteCount(to) - ByteCount(from));
        EXPECT_NEAR(LogSlopeToSlope(block_.PassSlopes()[to - 1]) / slope, 1, 0.1) << to;
        from = to;
        ++points;
    }
    EXPECT_GE(points, 8);
}

TEST_F(BlockCoder, EarlyStopKeepsThePassesAboveTheThreshold) {
    for (const int style : {0, int{kBypass}}) {
        Fill({32, 32}, style, 12, 1);
        block_.SetOrientation(Orientation::HL);
        Encode();
        const int total = block_.GetPassCount();
        int wanted = total / 2;
        while (block_.PassSlopes()[wanted - 1] == 0) --wanted;
        const std::uint16_t threshold = block_.PassSlopes()[wanted - 1] - 1;
        const Samples expected = Decode(wanted);

        block_.SetPassCount(total);
        Encode(threshold);
        const int coded = block_.GetPassCount();
        EXPECT_GE(coded, wanted + 3);
        EXPECT_LE(coded, wanted + 6);
        EXPECT_EQ(Decode(wanted), expected);
        EXPECT_EQ(Decode(coded), test::DecodeByTheBook(block_, coded));
    }
}

TEST_F(BlockCoder, CheckedDecodingDropsDamagedPasses) {
    constexpr int kEachPass = kTerminateEachPass | kPredictableTermination;
    const struct {
        int Style, DamagedPass, Kept;
    } cases[] = {{kSegmentationSymbols, 8, 7}, {kEachPass, 8, 8}, {kEachPass | kBypass, 13, 13}};
    for (const auto& [style, damagedPass, kept] : cases) {
        for (const bool fussy : {false, true}) {
            Fill({32, 32}, style, 8, 1);
            Encode();
            const int total = block_.GetPassCount();
            const Samples sound = Decode(kept);
            std::fill_n(block_.Bytes() + ByteCount(damagedPass) + 4, 12, 0);
            block_.Resilient = block_.Fussy = block_.Incomplete = false;
            Decode(total);
            EXPECT_EQ(block_.GetPassCount(), total);

            (fussy ? block_.Fussy : block_.Resilient) = true;
            EXPECT_EQ(Decode(total), sound) << style;
            EXPECT_EQ(block_.GetPassCount(), kept);
            EXPECT_EQ(block_.Incomplete, !fussy);
        }
    }
}

TEST_F(BlockCoder, HostileBlocksStayInBounds) {
    block_.ReservePasses(255);
    block_.ReserveBytes(600, false);
    for (int round = 0; round < 500; ++round) {
        Fill({1 + round % 9, 1 + round % 41}, round % 64, 1, 1);
        block_.SetKmax(random_() % 75);
        block_.SetMissingMsbs(random_() % (round % 2 ? 75 : 8));
        block_.Resilient = round % 3 == 0;
        std::generate_n(block_.PassLengths(), 255, [&] { return random_() >> (round % 32); });
        std::generate_n(block_.Bytes(), 600, [&] { return random_() % 4 ? random_() : 0xFF; });
        const std::vector before(block_.Bytes(), block_.Bytes() + 600);
        Decode(random_() % 256);
        ASSERT_TRUE(std::equal(before.begin(), before.end(), block_.Bytes()));
    }
}

}  // namespace
}  // namespace j2k
