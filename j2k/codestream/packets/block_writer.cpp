#include "j2k/codestream/packets/block_writer.h"

#include <cstring>
#include <utility>

#include "j2k/codestream/error.h"
#include "j2k/codestream/packets/block_header_fields.h"

namespace j2k {
namespace {

struct PassRecord {
    std::uint16_t Slope;
    std::uint16_t Length;
};

constexpr int kRecordBytes = sizeof(PassRecord);
static_assert(CodeBuffer::kPayloadBytes % kRecordBytes == 0, "a record never spans two buffers");

class PassReader {
public:
    PassReader(const EncodedBlock& node, int firstPass) : cursor_(node.First) {
        cursor_.Skip(firstPass * kRecordBytes);
    }

    PassRecord Next() {
        PassRecord record;
        std::memcpy(&record, cursor_.Take(kRecordBytes).data(), kRecordBytes);
        return record;
    }

private:
    ChainCursor cursor_;
};

struct PassRun {
    int Passes = 0;
    int Bytes = 0;
};

// The passes from `first` on that the threshold keeps. Slopes fall from one truncation point to the
// next, so the first that is too low ends the search.
PassRun FindKeptPasses(const EncodedBlock& node, int first, int threshold) {
    PassRun kept;
    if (first >= node.PassesKept) return kept;
    PassReader reader(node, first);
    PassRun seen;
    while (first + seen.Passes < node.PassesKept) {
        const PassRecord pass = reader.Next();
        if (pass.Slope != 0 && pass.Slope <= threshold) break;
        seen = {seen.Passes + 1, seen.Bytes + pass.Length};
        if (pass.Slope != 0) kept = seen;
    }
    return kept;
}

// Calls `visit` with each codeword segment of the new passes.
template <class Visit>
void ForEachSegment(const EncodedBlock& node, Visit visit) {
    const int first = node.Header.PassesSent;
    if (PassesInSegment(node.Style, first, node.NewPasses) == node.NewPasses) {
        return visit(PassRun{node.NewPasses, node.PacketBytes});
    }
    PassReader reader(node, first);
    for (int done = 0; done < node.NewPasses;) {
        PassRun segment{PassesInSegment(node.Style, first + done, node.NewPasses - done)};
        for (int i = 0; i < segment.Passes; ++i) segment.Bytes += reader.Next().Length;
        visit(segment);
        done += segment.Passes;
    }
}

void PutPassCount(HeaderBitWriter& bits, int passes) {
    int rest = passes - 1;
    for (const int width : kPassCountFieldBits) {
        const int full = (1 << width) - 1;
        bits.PutBits(std::min(rest, full), width);
        if (rest < full) break;
        rest -= full;
    }
}

void PutSegmentLengths(EncodedBlock& node, HeaderBitWriter& bits) {
    std::uint8_t& lblock = node.Header.Lblock;
    ForEachSegment(node, [&](PassRun segment) {
        for (; segment.Bytes >> LengthFieldBits(lblock, segment.Passes); ++lblock) bits.PutBit(1);
    });
    bits.PutBit(0);
    ForEachSegment(node, [&](PassRun segment) {
        bits.PutBits(segment.Bytes, LengthFieldBits(lblock, segment.Passes));
    });
}

// The cursor `offset` bytes into the passes' data.
ChainCursor DataCursor(const EncodedBlock& node, int offset) {
    ChainCursor cursor(node.First);
    cursor.Skip(node.PassesHeld * kRecordBytes + offset);
    return cursor;
}

}  // namespace

void StoreCodeBlock(EncodedBlock& node, const CodeBlockBuffer& block, CodeBufferServer& server) {
    if (block.GetPassCount() == 0) return;
    std::array<PassRecord, kMaxBlockPasses> records;
    for (int pass = 0; pass < block.GetPassCount(); ++pass) {
        const std::uint32_t length = block.PassLengths()[pass];
        Require(length <= UINT16_MAX, J2kStatus::CorruptStream);
        records[pass] = {block.PassSlopes()[pass], static_cast<std::uint16_t>(length)};
        node.BytesHeld += static_cast<int>(length);
    }
    node.Style = static_cast<std::uint8_t>(block.GetStyle());
    node.MissingMsbs = static_cast<std::uint8_t>(block.GetMissingMsbs());
    node.PassesHeld = node.PassesKept = static_cast<std::uint8_t>(block.GetPassCount());
    node.OpenBuffers(server);
    node.Cursor.Append(ByteSpan(reinterpret_cast<const std::uint8_t*>(records.data()),
                                node.PassesHeld * kRecordBytes),
                       server);
    node.Cursor.Append(ByteSpan(block.Bytes(), node.BytesHeld), server);
}

int TrimCodeBlock(EncodedBlock& node, int threshold, CodeBufferServer& server) {
    const PassRun kept = FindKeptPasses(node, 0, threshold);
    if (kept.Passes == node.PassesKept) return 0;
    const int freed = (node.PassesKept - kept.Passes) * kRecordBytes + node.BytesHeld - kept.Bytes;
    node.PassesKept = static_cast<std::uint8_t>(kept.Passes);
    node.BytesHeld = kept.Bytes;
    server.PutChain(std::exchange(DataCursor(node, kept.Bytes).GetBuffer()->Next, nullptr));
    return freed;
}

int GetLayerContribution(EncodedBlock& node, TagNode& leaf, int layer, int threshold) {
    const PassRun run = FindKeptPasses(node, node.Header.PassesSent, threshold);
    node.NewPasses = static_cast<std::uint8_t>(run.Passes);
    node.PacketBytes = run.Bytes;
    if (run.Passes > 0) LowerTag(leaf, &TagNode::Inclusion, layer);
    return run.Bytes;
}

void EncodeCodeBlockHeader(EncodedBlock& node, TagNode& leaf, HeaderBitWriter& bits, int layer) {
    if (node.IsIncluded()) {
        bits.PutBit(node.NewPasses > 0);
    } else if (EncodeTag(leaf, &TagNode::Inclusion, layer + 1, bits) == layer) {
        EncodeTag(leaf, &TagNode::ZeroPlanes, node.MissingMsbs + 1, bits);
    }
    if (node.NewPasses == 0) return;
    PutPassCount(bits, node.NewPasses);
    PutSegmentLengths(node, bits);
    node.Header.PassesSent += node.NewPasses;
    node.BytesSent += node.PacketBytes;
}

void WriteCodeBlockBody(const EncodedBlock& node, ByteSink& sink) {
    if (node.PacketBytes == 0) return;
    ChainCursor cursor = DataCursor(node, node.BytesSent - node.PacketBytes);
    for (int left = node.PacketBytes; left > 0;) {
        const ByteSpan piece = cursor.Take(left);
        sink.PutBytes(piece);
        left -= static_cast<int>(piece.size());
    }
}

}  // namespace j2k
