/*
 * Holds the arithmetic encoder and decoder to a published code and to each other. One test runs
 * both in step over a known sequence; the other writes random decisions into six chained passes
 * that share one buffer, then decodes every prefix that ends with a pass. In both, the encoder
 * starts at index 1, so that a byte lies before the code.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "j2k/pipeline/blocks/mq/mq_decoder.h"
#include "j2k/pipeline/blocks/mq/mq_encoder.h"

namespace j2k {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The published test sequence of the MQ coder: 256 decisions in one context, and their code.
const Bytes kDecisions = {0x00, 0x02, 0x00, 0x51, 0x00, 0x00, 0x00, 0xC0, 0x03, 0x52, 0x87,
                          0x2A, 0xAA, 0xAA, 0xAA, 0xAA, 0x82, 0xC0, 0x20, 0x00, 0xFC, 0xD7,
                          0x9E, 0xF6, 0xBF, 0x7F, 0xED, 0x90, 0x4F, 0x46, 0xA3, 0xBF};
const Bytes kCode = {0x84, 0xC7, 0x3B, 0xFC, 0xE1, 0xA1, 0x43, 0x04, 0x02, 0x20,
                     0x00, 0x00, 0x41, 0x0D, 0xBB, 0x86, 0xF4, 0x31, 0x7F, 0xFF,
                     0x88, 0xFF, 0x37, 0x47, 0x1A, 0xDB, 0x6A, 0xDF};

TEST(MqCoder, CodesTheTestSequence) {
    Bytes input = kCode;
    // The slack lies behind the code and is not counted in the length given to Start.
    input.resize(kCode.size() + MqDecoder::kSlackBytes);
    MqDecoder decoder;
    decoder.Start(input.data(), kCode.size(), true);
    Bytes output(64);
    PassSegment encoder;
    encoder.Start(&output[1], true);

    MqContext decoding = MqContext::InState(0, 0);
    MqContext encoding = decoding;
    for (unsigned i = 0; i < 8 * kDecisions.size(); ++i) {
        // The highest bit comes first: decision 14 is 0x02 >> 1 & 1 = 1.
        const unsigned decision = kDecisions[i / 8] >> (7 - i % 8) & 1;
        ASSERT_EQ(decoder.Decode(decoding), decision) << i;
        encoder.Encode(decision, encoding);
    }
    // The last byte depends on the way of termination.
    ASSERT_GE(encoder.Terminate(true), &output[kCode.size()]);
    EXPECT_TRUE(std::equal(kCode.begin(), kCode.end() - 1, &output[1]));
}

// Very many short segments, rich in 1-bits, reach the rare endings: carries, stuffing and trimming.
TEST(MqCoder, EveryCutOfShortSegmentsDecodes) {
    constexpr int kPasses = 6;
    std::mt19937 random(1);
    for (int round = 0; round < 20000; ++round) {
        const bool mq = round % 4 != 0;
        // Changes every four rounds, so that both ways of termination meet coded and raw passes
        // alike.
        const bool easy = round / 4 % 2;
        const MqContext initial = MqContext::InState(random() % kMqStates.size(), 1);
        const unsigned rarity = 2 + random() % 30;
        // The first byte must keep this filler; a change to it would show a write before the
        // segment.
        Bytes bytes(256, 0xA5);
        std::array<PassSegment, kPasses> passes;
        std::array<std::size_t, kPasses> decisionsUpTo;
        std::vector<unsigned> decisions;
        MqContext context = initial;
        for (int i = 0; i < kPasses; ++i) {
            i == 0 ? passes[i].Start(&bytes[1], mq) : passes[i].ContinueFrom(passes[i - 1]);
            // A pass may be empty; its prefix then holds the same decisions as the one before.
            for (int count = random() % 20; count > 0; --count) {
                const unsigned bit = decisions.emplace_back(random() % rarity != 0);
                mq ? passes[i].Encode(bit, context) : passes[i].PutRawBit(bit);
            }
            decisionsUpTo[i] = decisions.size();
            bool final = false;
            // This early answer is dropped, as more code may follow; the lengths read after
            // termination must still be right.
            passes[0].GetLength(final);
        }
        const std::uint8_t* end = passes.back().Terminate(easy);
        ASSERT_EQ(bytes[0], 0xA5);

        std::size_t length = 0;
        for (int i = 0; i < kPasses; ++i) {
            bool final = false;
            length += passes[i].GetLength(final);
            // With the code at index 1, bytes[length] is the last byte of the prefix, or the
            // filler when length is 0.
            ASSERT_TRUE(final && bytes[length] != 0xFF) << round;
            MqDecoder decoder;
            decoder.Start(&bytes[1], length, mq);
            context = initial;
            for (std::size_t d = 0; d < decisionsUpTo[i]; ++d) {
                ASSERT_EQ(mq ? decoder.Decode(context) : decoder.GetRawBit(), decisions[d])
                    << round;
            }
            ASSERT_TRUE(decoder.Finish(!easy && i == kPasses - 1)) << round;
        }
        ASSERT_EQ(&bytes[1 + length], end) << round;
    }
}

}  // namespace
}  // namespace j2k
