// Reads a tile's tile-parts and packets, no sooner than its code-blocks need them.
#include <algorithm>

#include "j2k/codestream/codestream.h"

namespace j2k {

// False if no further tile-part of this tile follows in sequence.
bool Tile::ReadTilePartHeader() {
    const TilePart* part = codestream_.GetTileParts().Find(index_, tileParts_);
    if (!part || part->Index != tileParts_) return false;
    // A count of 0 leaves the number of tile-parts open. The first other value holds from then on:
    // counts 0, 3, 0, 3 pass, while 3 followed by 4 fails.
    if (announcedTileParts_ == 0) announcedTileParts_ = part->Count;
    Require(part->Count == 0 || part->Count == announcedTileParts_, J2kStatus::InvalidParameters);

    ReadHeaderSegments(*part);
    input_.Body = ByteSource(part->Body);
    input_.MayBeCut = part->IsLast;
    ++tileParts_;
    codestream_.NoteTilePart(index_);
    return true;
}

void Tile::ReadHeaderSegments(const TilePart& part) {
    ParamObject& store = codestream_.GetParams();
    // Looked up anew at each use, because segments read in the loop can change which parameters
    // are in force.
    const auto cod = [&]() -> auto& {
        return store.InForce<CodParams>(index_);
    };
    const auto poc = [&]() -> auto& {
        return store.InForce<PocParams>(index_);
    };

    PackedHeaderList ppt;
    ByteSource header(part.Header);
    for (MarkerSegment segment; segment.Read(header);) {
        if (segment.GetCode() == kPPT) {
            codestream_.RuleOutProfile(kProfile0);
            ppt.AddSegment(segment);
        } else if (segment.GetCode() == kPLT) {
            if (packetLengths_) packetLengths_->ParsePlt(segment, cod(), poc());
        } else if (segment.GetCode() != kPOC || part.Index >= progressionTileParts_) {
            // A POC segment is skipped if ReadProgressionsAhead has read it already;
            // progressionTileParts_ is the first tile-part whose progressions are still unread.
            ReadParameters(segment, part.Index);
        }
    }
    store.RemoveRepeatsOfMainHeader(index_);
    progressionTileParts_ = std::max(progressionTileParts_, part.Index + 1);
    if (part.PackedHeaders) input_.AddPackedHeaders(*part.PackedHeaders);
    if (ppt.IsPresent()) input_.AddPackedHeaders(ppt.TakeTilePart());
    if (packetLengths_) {
        packetLengths_->BeginTilePart(std::ssize(part.Body),
                                      static_cast<std::int64_t>(part.BodyAddress), cod(), poc(),
                                      input_.HasPacked);
    }
}

bool Tile::ReadParameters(const MarkerSegment& segment, int tilePart) {
    const bool read = codestream_.GetParams().ReadMarkerSegment(segment, index_, tilePart);
    ownFirstProgressions_ |= read && tilePart == 0 && segment.GetCode() == kPOC;
    return read;
}

// The progressions of a tile's packets may stand in a later tile-part than the packets (A.6.6).
bool Tile::ReadProgressionsAhead() {
    // Goes through headers until one holds a POC segment, and leaves the other segments to
    // ReadTilePartHeader. If the search starts at tile-part 1 and finds one in 3,
    // progressionTileParts_ ends at 4, while tileParts_ does not move.
    for (bool found = false; !found; ++progressionTileParts_) {
        const int index = progressionTileParts_;
        if (announcedTileParts_ > 0 && index >= announcedTileParts_) return false;
        const TilePart* part = codestream_.GetTileParts().Find(index_, index);
        if (!part || part->Index != index) return false;
        ByteSource header(part->Header);
        for (MarkerSegment segment; segment.Read(header);) {
            if (segment.GetCode() == kPOC) found |= ReadParameters(segment, index);
        }
    }
    return true;
}

void Tile::ReadPacketsOf(const Precinct& precinct) {
    while (!finished_ && !precinct.IsComplete() && precinct.GetLayerCount() < GetLayersToDecode()) {
        ReadFurther();
    }
}

PrecinctRef* Tile::ReadPacketsUpTo(Resolution& resolution, Point precinct) {
    PrecinctRef* slot = resolution.FindSlot(precinct);
    for (; !slot && !finished_; slot = resolution.FindSlot(precinct)) ReadFurther();
    return slot;
}

// Makes progress by one packet, by one tile-part header, or by giving up, so the loops in
// ReadPacketsOf and ReadPacketsUpTo come to an end.
void Tile::ReadFurther() {
    if (!ReadNextPacket() && !ReadTilePartHeader()) FinishReading();
}

// False when the current tile-part has no further packet.
bool Tile::ReadNextPacket() {
    // Packed headers may describe packets whose bodies are in a later tile-part.
    if (input_.HasPacked && input_.Body.AtEnd() && !input_.Body.IsExhausted() &&
        ReadTilePartHeader()) {
        // True without a packet read: the caller's loop comes back with the new tile-part's body
        // in place.
        return true;
    }
    if (input_.Headers().AtEnd() || input_.Body.IsExhausted()) return false;
    const std::optional<PacketId> packet = sequencer_.NextPacket();
    if (!packet) return false;

    const std::int64_t address =
        packetLengths_ ? packetLengths_->NextAddress() : PacketLengthIndex::kOff;
    if (address != PacketLengthIndex::kOff) return SkipIndexedPrecinct(*packet, address);

    Precinct* precinct = packet->Owner->OpenPrecinct(packet->Precinct);
    Require(precinct != nullptr, J2kStatus::CorruptStream);
    // The sequencer has not advanced yet, so after a failed read the same packet is tried again
    // once a further tile-part is open.
    if (!precinct->ReadPacket()) return false;
    sequencer_.Advance();
    return true;
}

// Notes where the precinct's packets are instead of reading them, then steps over one packet per
// layer; this relies on a precinct's layers following one another. At kEndOfTilePart it returns
// false, so that ReadFurther opens the next tile-part.
bool Tile::SkipIndexedPrecinct(const PacketId& packet, std::int64_t address) {
    if (address == PacketLengthIndex::kEndOfTilePart) return false;
    packet.Owner->GetSlot(packet.Precinct).SetAddress(address);
    for (int layer = 0; layer < GetLayers() && sequencer_.NextPacket(); ++layer) {
        sequencer_.Advance();
    }
    return true;
}

// finished_ ends the loops that wait for packets; precincts still lacking layers are marked
// complete, as no more will come.
void Tile::FinishReading() {
    finished_ = true;
    ForEachPrecinct([](Precinct& precinct) { precinct.MarkComplete(); });
}

}  // namespace j2k
