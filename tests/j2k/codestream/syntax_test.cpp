// Header bits, marker framing and the fields of packet headers, against known bytes.
#include <gtest/gtest.h>

#include "j2k/codestream/packets/block_writer.h"
#include "tests/j2k/fixtures/channels.h"

namespace j2k::test {
namespace {

// Finish pads the last byte and adds the stuffing byte after a final 0xFF, so it must come before
// the count is taken. The buffer allows headers of up to 64 bytes.
template <class Put>
Bytes HeaderOf(Put put) {
    Bytes bytes(64);
    ByteSink sink(bytes);
    HeaderBitWriter writer(sink);
    put(writer);
    writer.Finish();
    bytes.resize(sink.GetCount());
    return bytes;
}

// Spaces just separate the fields for the reader and produce no bits.
Bytes HeaderOfText(std::string_view bits) {
    return HeaderOf([&](HeaderBitWriter& writer) {
        for (const char bit : bits) {
            if (bit != ' ') writer.PutBit(bit == '1');
        }
    });
}

// After a byte 0xFF the next byte starts with a stuffed 0. The 15 bits of 0x7FD5 are eight ones,
// which fill 0xFF, and 1010101, which becomes 0x55 behind the stuffed bit.
TEST(HeaderBits, AreStuffedAfterAByteOfOnes) {
    for (const auto& [value, count, bytes] : {std::tuple{0u, 0, Bytes{}},
                                              {0x5u, 3, {0xA0}},
                                              {0xFFu, 8, {0xFF, 0}},
                                              {0x7FD5u, 15, {0xFF, 0x55}},
                                              {0x7FFFFFu, 23, {0xFF, 0x7F, 0xFF, 0}}}) {
        const auto put = [v = value, n = count](HeaderBitWriter& writer) { writer.PutBits(v, n); };
        EXPECT_EQ(HeaderOf(put), bytes);
        ByteSource source(bytes);
        HeaderBitReader reader(source);
        EXPECT_EQ(reader.ReadBits(count), value);
        reader.Finish();
        // The reader must have taken the padding and the stuffing byte as well, without trying to
        // read beyond them.
        EXPECT_TRUE(source.AtEnd() && !source.IsExhausted());
    }
}

TEST(MarkerSegment, ReadsWhatItAcceptsAndLeavesTheRest) {
    constexpr MarkerScan kStrict{.Strict = true};
    constexpr MarkerScan kSearch{.Strict = true, .Search = true};
    const struct {
        Bytes Data;
        MarkerScan Scan;
        int Code;
        // The length is without its own two bytes: a length field of 5 leaves 3 bytes of content.
        int Length;
        // Shows how much was consumed. In the COM case the skipped marker 0xFF30, the code, the
        // length field and 3 bytes make 9; a marker left for someone else gives 0.
        std::size_t Position;
    } cases[] = {
        {{0xFF, 0x4F, 0xFF}, {}, kSOC, 0, 2},
        {{0xFF, 0xD9}, {}, kNoMarker, 0, 0},
        {{0xFF, 0x90, 0, 11, 0}, {}, kNoMarker, 0, 0},
        {{0xFF, 0x30, 0xFF, 0x64, 0, 5, 0, 1, 'A'}, {}, kCOM, 3, 9},
        {{0xFF, 0x52, 0, 1, 0}, {}, kNoMarker, 0, 4},
        {{0xFF, 0xFF, 0, 4, 1, 2}, {}, 0xFFFF, 2, 6},
        {{0xFF, 0x52, 0, 9, 1}, {}, kNoMarker, 0, 5},
        {{0, 0xFF, 0x91, 0, 4, 1, 2}, {}, kNoMarker, 0, 0},
        {{0xFF, 0x64, 0, 2}, kStrict, kNoMarker, 0, 0},
        {{0, 0xFF, 0x64, 0xFF, 0xFF, 0x91, 0, 4, 1, 2}, kSearch, kSOP, 2, 10},
    };
    for (const auto& test : cases) {
        ByteSource source(test.Data);
        MarkerSegment segment;
        EXPECT_EQ(segment.Read(source, test.Scan), test.Code != kNoMarker);
        EXPECT_EQ(std::tuple(int{segment.GetCode()}, segment.GetLength(), source.GetPosition()),
                  std::tuple(test.Code, test.Length, test.Position))
            << "case " << &test - cases;
    }
}

// The first row of the example in Figure B.12.
TEST(TagTree, CodesTheExampleOfTheStandard) {
    constexpr int kValues[] = {1, 3, 2, 3, 2, 1, 2, 2, 1, 4, 3, 2, 2, 2, 2, 2, 1, 2};
    constexpr TagMember kTag = &TagNode::ZeroPlanes;
    // Room for two trees of the same shape, one to encode from and one to decode into.
    std::vector<TagNode> nodes(2 * CountTagTreeNodes({3, 6}));
    std::span memory(nodes);
    const TagTree written = BuildTagTree(memory, {3, 6});
    const TagTree read = BuildTagTree(memory, {3, 6});
    // LowerTag can only bring values down, so the nodes start from the highest one.
    for (TagNode& node : written) node.*kTag = {Tag::kNever};
    for (int i = 0; i < 18; ++i) LowerTag(written[i], kTag, kValues[i]);
    const Bytes bytes = HeaderOf([&](HeaderBitWriter& bits) {
        // The limit of 9 lies above all the values, so each is coded in full. The first leaf
        // spells out its ancestors too, giving 01111; the second finds them known and needs just
        // 001 to go from 1 to 3.
        for (int i = 0; i < 5; ++i) EncodeTag(written[i], kTag, 9, bits);
    });
    EXPECT_EQ(bytes, HeaderOfText("01111 001 101 001 1101"));
    ByteSource source(bytes);
    HeaderBitReader bits(source);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(DecodeTag(read[i], kTag, 9, bits), kValues[i]);
}

// A block included at once with no missing planes, then Table B.4, Lblock and a length of 9.
TEST(BlockHeader, HasTheCodewordsOfTheStandard) {
    for (const auto& [passes, text] : {std::pair{1, "11 0 10 1001"},
                                       {2, "11 10 0 1001"},
                                       {5, "11 1110 0 01001"},
                                       {6, "11 1111 00000 0 01001"},
                                       {36, "11 1111 11110 0 00001001"},
                                       {37, "11 1111 11111 0000000 0 00001001"},
                                       {164, "11 1111 11111 1111111 0 0000001001"}}) {
        const Bytes expected = HeaderOfText(text);
        TagNode leaf;
        EncodedBlock block;
        block.NewPasses = static_cast<std::uint8_t>(passes);
        block.PacketBytes = 9;
        EXPECT_EQ(
            HeaderOf([&](HeaderBitWriter& bits) { EncodeCodeBlockHeader(block, leaf, bits, 0); }),
            expected);
        ByteSource source(expected);
        HeaderBitReader bits(source);
        CodeBlockNodeServer records;
        std::vector<Contribution> found;
        // Encoding leaves its progress in the leaf, and decoding has to start from a fresh one.
        leaf = {};
        ASSERT_TRUE(DecodeCodeBlockHeader(bits, leaf, {0, 0, records, found}));
        EXPECT_EQ(found.at(0).Segment.Passes, passes);
        EXPECT_EQ(found.at(0).Segment.Length, 9);
    }
}

}  // namespace
}  // namespace j2k::test
