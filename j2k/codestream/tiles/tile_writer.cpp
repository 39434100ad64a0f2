// Writes a tile's tile-parts from the packets that rate allocation has measured.
#include <numeric>

#include "j2k/codestream/codestream.h"

namespace j2k {
namespace {

constexpr int kMaxTileParts = 255;
constexpr int kMaxPltSegments = 256;
// Lengths below 2^35 bytes, which is more than a tile-part can hold.
constexpr int kMaxPacketLengthBytes = 5;

// Compares with the first packet of the tile-part, not with the one before. The split flags
// combine, so a change in any flagged property starts a new tile-part.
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
        Require(zplt < kMaxPltSegments, J2kStatus::InvalidParameters);
        // The segment's size has to be written before its contents, so the lengths go to a counter
        // first.
        ByteSink counter;
        counter.PutByte(zplt);
        std::int64_t bodyBytes = 0;
        std::size_t count = 0;
        for (; count < lengths.size(); ++count) {
            PutPacketLength(counter, lengths[count]);
            // The length that overflows is already in the counter, so bodyBytes and count keep the
            // values from before it, and it opens the next segment.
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
    // Takes each length at its longest, which makes the segment count an upper bound; one byte of
    // the body goes to the segment index.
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

// Steps over the packets that the next tile-part would hold: those that are ready, or with `all`
// every one as if it were. Calls visit(packet, its precinct, or null with `all`) for each, and
// counts them.
template <class Visit>
std::int64_t Tile::StepOverTilePart(bool all, Visit visit) {
    // The increment and the sequencer's steps are left in place, so a caller that is only planning
    // has to save and restore both.
    ++tileParts_;  // Its own progressions are in force.
    std::int64_t packets = 0;
    const std::optional<PacketId> first = sequencer_.NextPacket();
    for (auto packet = first; packet && !StartsNewTilePart(GetTilePartSplit(), *first, *packet);
         packet = sequencer_.NextPacket()) {
        const Precinct* precinct = all ? nullptr : FindReadyPrecinct(packet);
        // Packets keep their order, so the first one that is not ready ends the tile-part even if
        // later ones are.
        if (!all && !precinct) break;
        visit(*packet, precinct);
        sequencer_.Advance();
        ++packets;
    }
    return packets;
}

// The lengths of the packets that the next tile-part would hold, stepped over; 0 for any not
// measured yet.
std::vector<std::int64_t> Tile::StepOverReadyTilePart() {
    std::vector<std::int64_t> lengths;
    StepOverTilePart(false, [&](const PacketId& packet, const Precinct* precinct) {
        lengths.push_back(precinct->PacketSizes.empty() ? 0 : precinct->PacketSizes[packet.Layer]);
    });
    return lengths;
}

// StepOverReadyTilePart moves both tileParts_ and the sequencer; putting both back lets
// WriteTilePart go through the same packets again after planning.
std::vector<std::int64_t> Tile::PlanTilePart() {
    const int written = tileParts_;
    sequencer_.Save();
    std::vector<std::int64_t> lengths = StepOverReadyTilePart();
    tileParts_ = written;
    sequencer_.Restore();
    return lengths;
}

std::vector<std::int64_t> Tile::PlanTileParts() {
    const int written = tileParts_;
    sequencer_.Save();
    std::vector<std::int64_t> packets;
    do {
        const std::int64_t count = StepOverTilePart(true, [](const PacketId&, const Precinct*) {});
        // Progressions that never come leave packets that no tile-part can take.
        if (count == 0 && !packets.empty()) break;
        // The first entry is kept even at 0, so a tile without packets is still planned as one
        // tile-part.
        packets.push_back(count);
    } while (GetPacketCount() < GetTotalPackets());
    tileParts_ = written;
    sequencer_.Restore();
    return packets;
}

void Tile::RequireTilePartsFit() {
    RequireHeadersFit();
    const std::vector<std::int64_t> packets = PlanTileParts();
    Require(GetPacketCount() + std::reduce(packets.begin(), packets.end()) == GetTotalPackets(),
            J2kStatus::CorruptStream);
    // With 250 tile-parts written, 5 more fit and 6 do not.
    Require(tileParts_ + std::ssize(packets) <= kMaxTileParts, J2kStatus::InvalidParameters);
}

// Tile-part k brings the tile's k-th progressions.
void Tile::RequireHeadersFit() {
    ParamObject& store = codestream_.GetParams();
    ByteSink counter;
    // The output is discarded; the run is for the failures that writing would raise. The next
    // tile-part is tried in any case, later ones as long as they have progressions.
    for (int tilePart = tileParts_;
         tilePart == tileParts_ || store.Find<PocParams>(index_, kAllComponents, tilePart);
         ++tilePart) {
        store.WriteMarkerSegments(counter, index_, tilePart);
    }
}

void Tile::CheckTilePartsToWrite() {
    if (IsWritten()) return;
    if (GetTotalPackets() == 0) {
        MeasureTilePart(tileParts_, {});
        return;
    }
    // The ready tile-parts are measured without being written, so that one whose size or number
    // WriteTilePart would refuse fails here.
    const int written = tileParts_;
    sequencer_.Save();
    int last = -1;
    for (int tilePart = tileParts_;; tilePart = tileParts_) {
        const std::vector<std::int64_t> lengths = StepOverReadyTilePart();
        if (lengths.empty()) break;
        MeasureTilePart(tilePart, lengths);
        last = tilePart;
    }
    // The records that ordered the first packets are in the codestream only if their tile-part is.
    Require(GetPacketCount() < GetTotalPackets() || last >= sequencer_.GetFirstPocInstance(),
            J2kStatus::CorruptStream);
    // Put back only now, because the check above counts packets from the stepped-over position.
    tileParts_ = written;
    sequencer_.Restore();
}

void Tile::WriteTilePartHeader(ByteSink& sink, int tilePart,
                               std::span<const std::int64_t> lengths) {
    codestream_.GetParams().WriteMarkerSegments(sink, index_, tilePart);
    if (WritesPlt()) WritePlt(sink, lengths);
    sink.PutWord(kSOD);
}

std::int64_t Tile::MeasureTilePart(int tilePart, std::span<const std::int64_t> lengths) {
    // StepOverReadyTilePart gives 0 for a packet not yet measured, and a tile-part with such a
    // packet cannot be written.
    Require(std::ranges::count(lengths, 0) == 0, J2kStatus::CorruptStream);
    Require(tilePart < kMaxTileParts, J2kStatus::InvalidParameters);
    ByteSink counter;
    WriteTilePartHeader(counter, tilePart, lengths);
    // A header of 100 bytes with packets of 300 and 500 gives kSotBytes + 900.
    const std::int64_t psot =
        std::accumulate(lengths.begin(), lengths.end(), kSotBytes + counter.GetCount());
    Require(psot <= UINT32_MAX, J2kStatus::InvalidParameters);
    return psot;
}

std::int64_t Tile::WriteTilePart() {
    const std::vector<std::int64_t> lengths = PlanTilePart();
    // A tile without packets still writes one tile-part, with an empty body, unless IsWritten
    // holds already.
    if (lengths.empty() && (GetTotalPackets() > 0 || IsWritten())) return 0;
    const int tilePart = tileParts_;
    const std::int64_t psot = MeasureTilePart(tilePart, lengths);
    // From here tileParts_ counts this tile-part, as it did in planning, so the sequencer meets
    // the same progressions. The size had to be measured earlier, since the SOT segment precedes
    // the body.
    ++tileParts_;
    codestream_.NoteTilePart(index_);

    ByteSink& sink = codestream_.GetSink();
    const std::int64_t start = sink.GetCount();
    BeginSegment(sink, kSOT, kSotBytes - kMarkerBytes - kLengthFieldBytes);
    sink.PutWord(index_);
    sink.PutDword(static_cast<std::uint32_t>(psot));
    sink.PutByte(tilePart);
    // Zero leaves the number of tile-parts open; the one with the last packet gives it. If that is
    // tile-part 2, tileParts_ is already 3.
    sink.PutByte(GetPacketCount() + std::ssize(lengths) == GetTotalPackets() ? tileParts_ : 0);
    WriteTilePartHeader(sink, tilePart, lengths);
    codestream_.NoteBytesWritten(0, sink.GetCount() - start);

    for (const std::int64_t length : lengths) {
        const std::optional<PacketId> packet = sequencer_.NextPacket();
        const std::int64_t written =
            Packet(*FindReadyPrecinct(packet)).Write(codestream_.GetLayerThreshold(packet->Layer));
        // The header already counts this length in Psot, and lists it in PLT if that is written,
        // so a different one would contradict it.
        Require(written == length, J2kStatus::CorruptStream);
        codestream_.NoteBytesWritten(packet->Layer, written);
        sequencer_.Advance();
    }
    return psot;
}

std::int64_t Tile::MeasureTilePartHeaders() {
    if (IsWritten()) return 0;
    ByteSink counter;
    std::int64_t bytes = 0;
    // Works before the packets are measured, as it needs only their number: PltFixedBytes leaves
    // out the lengths themselves.
    for (int tilePart = tileParts_; const std::int64_t packets : PlanTileParts()) {
        bytes += kTilePartBytes +
                 codestream_.GetParams().WriteMarkerSegments(counter, index_, tilePart++) +
                 (WritesPlt() ? PltFixedBytes(packets) : 0);
    }
    return bytes;
}

}  // namespace j2k
