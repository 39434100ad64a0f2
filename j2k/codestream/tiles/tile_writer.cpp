// Writes a tile's tile-parts from the packets that rate allocation has measured.
#include <numeric>

#include "j2k/codestream/codestream.h"

namespace j2k {
namespace {

constexpr int kMaxTileParts = 255;
constexpr int kMaxPltSegments = 256;
// Lengths below 2^35 bytes, which is more than a tile-part can hold.
constexpr int kMaxPacketLengthBytes = 5;

bool StartsNewTilePart(int split, const PacketId& first, const PacketId& packet) {
    const auto component = [](const PacketId& id) {
        return id.Owner->GetTileComponent().GetIndex();
    };
    return ((split & kSplitAtResolution) && packet.Owner->GetLevel() != first.Owner->GetLevel()) ||
           ((split & kSplitAtLayer) && packet.Layer != first.Layer) ||
           ((split & kSplitAtComponent) && component(packet) != component(first));
}

// No length may be split between two segments.
void WritePlt(ByteSink& sink, std::span<const std::int64_t> lengths) {
    for (int zplt = 0; !lengths.empty(); ++zplt) {
        Require(zplt < kMaxPltSegments, J2kStatus::CorruptStream);
        ByteSink counter;
        counter.PutByte(zplt);
        std::int64_t bodyBytes = 0;
        std::size_t count = 0;
        for (; count < lengths.size(); ++count) {
            PutPacketLength(counter, lengths[count]);
            if (counter.GetCount() > kMaxSegmentBody) break;
            bodyBytes = counter.GetCount();
        }
        BeginSegment(sink, kPLT, bodyBytes);
        sink.PutByte(zplt);
        for (const std::int64_t length : lengths.first(count)) PutPacketLength(sink, length);
        lengths = lengths.subspan(count);
    }
}

// The PLT segments of a tile-part with so many packets, but for the lengths themselves.
std::int64_t PltFixedBytes(std::int64_t packets) {
    constexpr std::int64_t kLengthsPerSegment = (kMaxSegmentBody - 1) / kMaxPacketLengthBytes;
    return kPltFixedBytes * std::max<std::int64_t>(CeilDiv(packets, kLengthsPerSegment), 1);
}

}  // namespace

Precinct* Tile::FindReadyPrecinct(const std::optional<PacketId>& packet) {
    Precinct* precinct = packet ? packet->Owner->GetSlot(packet->Precinct).GetPrecinct() : nullptr;
    return precinct && !precinct->HasOpenBlocks() ? precinct : nullptr;
}

bool Tile::IsNextPacketReady() {
    return !PlanTilePart().empty();
}

// The lengths of the packets that the next tile-part would hold; 0 for any not measured yet.
std::vector<std::int64_t> Tile::PlanTilePart() {
    std::vector<std::int64_t> lengths;
    sequencer_.Save();
    ++tileParts_;  // Its own progressions are in force.
    const std::optional<PacketId> first = sequencer_.NextPacket();
    for (auto packet = first; Precinct* precinct = FindReadyPrecinct(packet);
         packet = sequencer_.NextPacket()) {
        if (StartsNewTilePart(GetTilePartSplit(), *first, *packet)) break;
        lengths.push_back(precinct->PacketSizes.empty() ? 0 : precinct->PacketSizes[packet->Layer]);
        sequencer_.Advance();
    }
    --tileParts_;
    sequencer_.Restore();
    return lengths;
}

std::int64_t Tile::WriteTilePart() {
    const std::vector<std::int64_t> lengths = PlanTilePart();
    if (lengths.empty() && (GetTotalPackets() > 0 || IsWritten())) return 0;
    Require(tileParts_ < kMaxTileParts && std::ranges::count(lengths, 0) == 0,
            J2kStatus::CorruptStream);
    const int tilePart = tileParts_++;
    codestream_.NoteTilePart(index_);

    ParamObject& store = codestream_.GetParams();
    const auto writeHeader = [&](ByteSink& sink) {
        store.WriteMarkerSegments(sink, index_, tilePart);
        if (WritesPlt()) WritePlt(sink, lengths);
        sink.PutWord(kSOD);
    };
    ByteSink counter;
    writeHeader(counter);
    const std::int64_t headerBytes = kSotBytes + counter.GetCount();
    const std::int64_t psot = std::accumulate(lengths.begin(), lengths.end(), headerBytes);
    Require(psot <= UINT32_MAX, J2kStatus::CorruptStream);

    ByteSink& sink = codestream_.GetSink();
    BeginSegment(sink, kSOT, kSotBytes - kMarkerBytes - kLengthFieldBytes);
    sink.PutWord(index_);
    sink.PutDword(static_cast<std::uint32_t>(psot));
    sink.PutByte(tilePart);
    sink.PutByte(GetPacketCount() + std::ssize(lengths) == GetTotalPackets() ? tileParts_ : 0);
    writeHeader(sink);
    codestream_.NoteBytesWritten(0, headerBytes);

    for (const std::int64_t length : lengths) {
        const std::optional<PacketId> packet = sequencer_.NextPacket();
        const std::int64_t written =
            Packet(*FindReadyPrecinct(packet)).Write(codestream_.GetLayerThreshold(packet->Layer));
        Require(written == length, J2kStatus::CorruptStream);
        codestream_.NoteBytesWritten(packet->Layer, written);
        sequencer_.Advance();
    }
    // The records that ordered the first packets are in the codestream only if their tile-part is.
    Require(!IsWritten() || tilePart >= sequencer_.GetFirstPocInstance(), J2kStatus::CorruptStream);
    return psot;
}

std::int64_t Tile::MeasureTilePartHeaders() {
    if (IsWritten()) return 0;
    ParamObject& store = codestream_.GetParams();
    ByteSink counter;
    const int written = tileParts_;
    sequencer_.Save();
    std::int64_t bytes = 0;
    std::optional<PacketId> packet;
    for (;;) {
        const int tilePart = tileParts_++;
        if (!packet) packet = sequencer_.NextPacket();
        std::int64_t packets = 0;
        for (const std::optional<PacketId> first = packet;
             packet && !StartsNewTilePart(GetTilePartSplit(), *first, *packet);
             packet = sequencer_.NextPacket()) {
            ++packets;
            sequencer_.Advance();
        }
        // Progressions that never come leave packets that no tile-part can take.
        if (packets == 0 && tilePart > written) break;
        bytes += kTilePartBytes + store.WriteMarkerSegments(counter, index_, tilePart) +
                 (WritesPlt() ? PltFixedBytes(packets) : 0);
        if (GetPacketCount() == GetTotalPackets()) break;
    }
    tileParts_ = written;
    sequencer_.Restore();
    return bytes;
}

}  // namespace j2k
