/*
 * Writes packet lengths in seven-bit groups, and sums those read from PLT segments into one length
 * per precinct. ParsePlt fills a queue, BeginTilePart sets the start address and byte count, and
 * NextAddress takes lengths from the queue to step forward. The segments must be parsed before
 * BeginTilePart, which turns the index off if a tile-part with a body finds the queue empty.
 */
#include "j2k/codestream/markers/packet_length_index.h"

#include <utility>

#include "j2k/codestream/error.h"

namespace j2k {
namespace {

constexpr int kGroupBits = 7;
constexpr int kMoreFollows = 1 << kGroupBits;

// The bytes 81 00 give 1 << 7 | 0 = 128. Past the end of the source a zero is read, which ends the
// loop.
std::uint32_t ReadPacketLength(ByteSource& source) {
    std::uint32_t length = 0;
    for (int byte = kMoreFollows; byte & kMoreFollows;) {
        byte = source.ReadByte();
        length = length << kGroupBits | (byte & ~kMoreFollows);
    }
    return length;
}

}  // namespace

int PacketLengthBytes(std::int64_t length) {
    int bytes = 1;
    while (length >> kGroupBits * bytes > 0) ++bytes;
    return bytes;
}

void PutPacketLength(ByteSink& sink, std::int64_t length) {
    int shift = 0;
    while (length >> shift >= kMoreFollows) shift += kGroupBits;
    for (; shift >= 0; shift -= kGroupBits) {
        sink.PutByte((length >> shift) % kMoreFollows + (shift > 0 ? kMoreFollows : 0));
    }
}

// Nothing sets on_ again, so this is final. used_ is kept, so that BeginTilePart can tell that
// addresses were already handed out.
void PacketLengthIndex::Reset() {
    on_ = false;
    lengths_.clear();
}

bool PacketLengthIndex::Suits(const CodParams& cod, const PocParams& poc) const {
    if (!cod.IntEquals(param::SGcod_Layers, 0, 0, layers_)) return false;
    return layers_ == 1 || (!poc.GetProgression(0) && cod.GetInt(param::SGcod_Porder) > kRLCP);
}

void PacketLengthIndex::ParsePlt(const MarkerSegment& segment, const CodParams& cod,
                                 const PocParams& poc) {
    if (layers_ == 0) layers_ = cod.GetInt(param::SGcod_Layers).value_or(0);
    if (!on_ || !Suits(cod, poc)) return Reset();
    ByteSource body(segment.GetData());
    for (body.ReadByte(); !body.AtEnd();) {
        // The sum carries over between segments, so a precinct's packets may be split across two.
        // With three layers, 10, 20 and 30 become one length of 60.
        runningLength_ += ReadPacketLength(body);
        if (++packetsSummed_ < layers_) continue;
        lengths_.push_back(std::exchange(runningLength_, 0));
        packetsSummed_ = 0;
    }
}

void PacketLengthIndex::BeginTilePart(std::int64_t bodyBytes, std::int64_t address,
                                      const CodParams& cod, const PocParams& poc, bool refuse) {
    nextAddress_ = address;
    bytesRemaining_ = bodyBytes;
    if (bodyBytes == 0) return;
    if (refuse || lengths_.empty() || !Suits(cod, poc)) Reset();
    Require(on_ || !used_, J2kStatus::CorruptStream);
}

std::int64_t PacketLengthIndex::NextAddress() {
    if (!on_) return kOff;
    // Lengths beyond this tile-part's bytes stay queued for the next one.
    if (bytesRemaining_ <= 0 || lengths_.empty()) return kEndOfTilePart;
    const std::int64_t length = lengths_.front();
    lengths_.pop_front();
    bytesRemaining_ -= length;
    used_ = true;
    return std::exchange(nextAddress_, nextAddress_ + length);
}

}  // namespace j2k
