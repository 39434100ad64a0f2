#include "j2k/codestream/packets/block_reader.h"

#include <climits>

#include "j2k/codestream/packets/block_header_fields.h"

namespace j2k {
namespace {

constexpr int kMaxMissingMsbs = 74;
constexpr int kMaxLengthBits = 32;
constexpr std::uint32_t kMaxSegmentBytes = 0x7FFF;
constexpr std::uint32_t kMaxPacketBytes = 0xFFFF;

// The block decoder may write this far past the last pass.
constexpr int kSpareBytes = 16;

using RecordBytes = std::array<std::uint8_t, sizeof(SegmentRecord)>;

int ReadPassCount(HeaderBitReader& bits) {
    int passes = 1;
    for (const int width : kPassCountFieldBits) {
        const int field = static_cast<int>(bits.ReadBits(width));
        passes += field;
        if (field != (1 << width) - 1) break;
    }
    return passes;
}

bool ReadSegmentLengths(HeaderBitReader& bits, CodeBlockNode& node, const HeaderReading& reading) {
    HeaderState& header = node.Header;
    const int end = header.PassesSent + ReadPassCount(bits);
    if (end > UCHAR_MAX) return false;
    while (bits.ReadBit()) {
        if (++header.Lblock > kMaxLengthBits) return false;
    }
    for (std::uint32_t total = 0; header.PassesSent < end;) {
        const int passes =
            PassesInSegment(reading.Style, header.PassesSent, end - header.PassesSent);
        const int width = LengthFieldBits(header.Lblock, passes);
        const std::uint32_t length = bits.ReadBits(width);
        total += length;
        if (width > kMaxLengthBits || length > kMaxSegmentBytes || total > kMaxPacketBytes) {
            return false;
        }
        header.PassesSent += passes;
        reading.Contributions.push_back(
            {&node,
             {static_cast<std::uint16_t>(reading.Layer), static_cast<std::uint16_t>(length),
              static_cast<std::uint16_t>(passes)}});
    }
    return true;
}

CodeBlockNode& FindOrAddRecord(TagNode& leaf, CodeBlockNodeServer& nodes) {
    if (!leaf.HasRecord()) {
        const bool wanted = leaf.Record != TagNode::kUnwanted;
        leaf.Record = nodes.Get();
        nodes[leaf.Record].Wanted = wanted;
    }
    return nodes[leaf.Record];
}

}  // namespace

bool DecodeCodeBlockHeader(HeaderBitReader& bits, TagNode& leaf, const HeaderReading& reading) {
    if (leaf.HasRecord() && reading.Nodes[leaf.Record].IsIncluded()) {
        return !bits.ReadBit() || ReadSegmentLengths(bits, reading.Nodes[leaf.Record], reading);
    }
    const int firstLayer = DecodeTag(leaf, &TagNode::Inclusion, reading.Layer + 1, bits);
    if (firstLayer != reading.Layer) return firstLayer > reading.Layer;
    return DecodeTag(leaf, &TagNode::ZeroPlanes, kMaxMissingMsbs + 1, bits) <= kMaxMissingMsbs &&
           ReadSegmentLengths(bits, FindOrAddRecord(leaf, reading.Nodes), reading);
}

void ReadCodeBlockBody(const Contribution& contribution, ByteSource& source,
                       CodeBufferServer& server) {
    CodeBlockNode& node = *contribution.Node;
    const ByteSpan bytes = source.ReadBytes(contribution.Segment.Length);
    if (!node.Wanted || source.IsExhausted()) return;
    if (node.IsEmpty()) node.OpenBuffers(server);
    node.Cursor.Append(std::bit_cast<RecordBytes>(contribution.Segment), server);
    node.Cursor.Append(bytes, server);
    node.PassesHeld += contribution.Segment.Passes;
    node.BytesHeld += contribution.Segment.Length;
}

void AssembleCodeBlock(const TagNode& leaf, const CodeBlockNode& node, CodeBlockBuffer& block,
                       int layerLimit) {
    constexpr int kByteGrowth = 4096;
    constexpr int kPassGrowth = 32;
    block.ReserveBytes(RoundUp(node.BytesHeld + kSpareBytes, kByteGrowth), false);
    block.ReservePasses(RoundUp(int{node.PassesHeld}, kPassGrowth));
    block.SetMissingMsbs(leaf.ZeroPlanes.Value);

    ChainCursor cursor(node.First);
    std::uint8_t* bytes = block.Bytes();
    int pass = 0;
    while (pass < node.PassesHeld) {
        RecordBytes record;
        cursor.Read(record);
        const auto segment = std::bit_cast<SegmentRecord>(record);
        if (segment.Layer >= layerLimit) break;
        cursor.Read({bytes, segment.Length});
        bytes += segment.Length;

        std::fill_n(block.PassLengths() + pass, segment.Passes, 0);
        std::fill_n(block.PassSlopes() + pass, segment.Passes, 0);
        block.PassLengths()[pass] = segment.Length;
        // The mark of a layer's end moves on to the last of its segments.
        const auto mark = static_cast<std::uint16_t>(~segment.Layer);
        if (pass > 0 && block.PassSlopes()[pass - 1] == mark) block.PassSlopes()[pass - 1] = 0;
        pass += segment.Passes;
        block.PassSlopes()[pass - 1] = mark;
    }
    block.SetPassCount(pass);
}

}  // namespace j2k
