#include <algorithm>
#include <array>

#include "j2k/codestream/codestream.h"
#include "j2k/codestream/packets/block_reader.h"
#include "j2k/codestream/packets/packet.h"

namespace j2k {
namespace {

constexpr MarkerScan kProbe{.Strict = true};
constexpr MarkerScan kSearch{.Strict = true, .Search = true};

int ReadNsop(const MarkerSegment& sop) {
    return static_cast<int>(ByteSource(sop.GetData()).ReadField(2));
}

std::optional<int> FindSop(ByteSource& source) {
    while (!source.IsExhausted()) {
        MarkerSegment marker;
        if (marker.Read(source, kSearch) && marker.GetCode() == kSOP) return ReadNsop(marker);
    }
    return std::nullopt;
}

std::int64_t CountSops(ByteSpan bytes) {
    // Among packets, FF91 can only be a marker (B.10.1, D.1).
    constexpr std::array<std::uint8_t, 4> kStart{kSOP >> 8, kSOP & 0xFF, 0,
                                                 kSopBytes - kMarkerBytes};
    std::int64_t count = 0;
    for (auto at = bytes.begin();; ++count) {
        at = std::search(at, bytes.end(), kStart.begin(), kStart.end());
        if (at == bytes.end()) return count;
        at += kStart.size();
    }
}

// How many packets after number `packet` the one with this 16-bit counter comes.
int PacketsAhead(int nsop, std::int64_t packet) {
    return static_cast<std::int16_t>(nsop - packet);
}

// How many levels up the inclusion tree still says that nothing below it is in this layer.
int CountSilentAncestors(const TagNode& leaf) {
    int levels = 0;
    for (const auto* node = leaf.Parent; node && !node->Inclusion.IsKnown(); node = node->Parent) {
        ++levels;
    }
    return levels;
}

}  // namespace

void PacketInput::AddPackedHeaders(ByteSpan headers) {
    PackedBytes.erase(PackedBytes.begin(), PackedBytes.begin() + Packed.GetPosition());
    PackedBytes.insert(PackedBytes.end(), headers.begin(), headers.end());
    Packed = ByteSource(PackedBytes);
    HasPacked = true;
}

Packet::Packet(Precinct& precinct)
    : precinct_(precinct),
      tile_(precinct.GetResolution().GetTile()),
      codestream_(tile_.GetCodestream()) {}

bool Packet::Read() {
    if (precinct_.Resync) return Resync();
    const Start start = ReadStart();
    switch (start) {
    case Start::kEndOfTilePart: return false;
    case Start::kOutOfSequence: return Recover(J2kStatus::MarkerRejected);
    case Start::kPacket:
    case Start::kMisnumbered: break;
    }

    PacketInput& input = tile_.GetInput();
    const ByteSource afterSop = input.Body;
    const bool wellFormed = ReadHeader() && !input.Headers().IsExhausted();
    if (input.Headers().IsExhausted() && input.MayBeCut) return false;
    if (start == Start::kMisnumbered) {
        if (!wellFormed) {
            // Damage after all: the number may tell which packet stands here.
            input.Body = afterSop;
            return Recover(J2kStatus::MarkerRejected);
        }
        input.PendingSop.reset();
    }
    if (!wellFormed) return Recover(J2kStatus::CorruptStream);
    return ReadBodies();
}

// Consumes the SOP in front of the packet, which is optional even where the tile allows it (A.8.1).
// Its number tells which packet follows after a loss. Where the tile has lost none, a number out of
// sequence is the encoder's own count, and the packet at its place is the next one.
Packet::Start Packet::ReadStart() {
    PacketInput& input = tile_.GetInput();
    bool atPlace = false;
    if (!input.PendingSop && tile_.UsesSop() && codestream_.ExpectsSopEverywhere()) {
        const std::size_t from = input.Body.GetPosition();
        input.PendingSop = FindSop(input.Body);
        if (!input.PendingSop) return Start::kEndOfTilePart;
        atPlace = input.Body.GetPosition() == from + kSopBytes;
    }
    if (!input.PendingSop) {
        ByteSource ahead = input.Body;
        MarkerSegment marker;
        if (!marker.Read(ahead, kProbe)) {
            const bool cutMarker = ahead.IsExhausted() && input.Body.Rest().size() >= kMarkerBytes;
            return cutMarker ? Start::kEndOfTilePart : Start::kPacket;
        }
        if (marker.GetCode() != kSOP || !tile_.UsesSop()) return Start::kOutOfSequence;
        // With its header elsewhere, a packet without SOP and body takes no room before the next,
        // unless no packet of the tile is without its SOP.
        if (input.HasPacked && PacketsAhead(ReadNsop(marker), tile_.GetPacketCount()) > 0 &&
            !HasEverySop()) {
            return Start::kPacket;
        }
        input.Body = ahead;
        input.PendingSop = ReadNsop(marker);
        atPlace = true;
    }
    if (PacketsAhead(*input.PendingSop, tile_.GetPacketCount()) != 0) {
        return atPlace && HasEverySop() ? Start::kMisnumbered : Start::kOutOfSequence;
    }
    input.PendingSop.reset();
    return Start::kPacket;
}

// Counted over all the tile's tile-parts, the first time that it matters. Any packet can lack its
// SOP, so this only tells that none is missing where the encoder gave every packet one.
bool Packet::HasEverySop() {
    PacketInput& input = tile_.GetInput();
    if (!input.HasEverySop) {
        std::int64_t sops = 0;
        TilePartDirectory& directory = codestream_.GetTileParts();
        for (int ordinal = 0; const TilePart* part = directory.Find(tile_.GetIndex(), ordinal);
             ++ordinal) {
            sops += CountSops(part->Body);
        }
        input.HasEverySop = sops >= tile_.GetTotalPackets();
    }
    return *input.HasEverySop;
}

bool Packet::ReadHeader() {
    ByteSource& source = tile_.GetInput().Headers();
    HeaderBitReader bits(source);
    codestream_.GetContributions().clear();
    if (bits.ReadBit()) {
        for (const BlockGrid& grid : precinct_.GetGrids()) {
            if (!ReadBlockHeaders(bits, grid)) return false;
        }
    }
    bits.Finish();
    return !tile_.UsesEph() || source.ReadField(kMarkerBytes) == kEPH;
}

// One bit can rule out a whole branch of the tree. Skipping its blocks keeps the time spent on a
// header in proportion to its length.
bool Packet::ReadBlockHeaders(HeaderBitReader& bits, const BlockGrid& grid) {
    const HeaderReading reading{precinct_.GetLayerCount(), precinct_.GetBlockStyle(),
                                codestream_.GetBlockNodes(), codestream_.GetContributions()};
    for (int y = 0; y < grid.Blocks.Height; ++y) {
        for (int x = 0; x < grid.Blocks.Width; ++x) {
            TagNode& leaf = grid.Tree[y * grid.Blocks.Width + x];
            if (!DecodeCodeBlockHeader(bits, leaf, reading)) return false;
            if (!grid.Tree.back().Inclusion.IsKnown()) return true;
            x |= (1 << CountSilentAncestors(leaf)) - 1;
        }
    }
    return true;
}

bool Packet::ReadBodies() {
    PacketInput& input = tile_.GetInput();
    std::int64_t total = 0;
    for (const Contribution& part : codestream_.GetContributions()) total += part.Segment.Length;
    if (total > std::ssize(input.Body.Rest())) {
        // Either the lengths are damaged or the frame was cut here. A later SOP tells them apart.
        ByteSource ahead = input.Body;
        if (!input.MayBeCut || (codestream_.IsResilient() && FindSop(ahead))) {
            return Recover(J2kStatus::CorruptStream);
        }
    }
    for (const Contribution& part : codestream_.GetContributions()) {
        ReadCodeBlockBody(part, input.Body, codestream_.GetCodeBuffers());
    }
    return !input.Body.IsExhausted();
}

bool Packet::Recover(J2kStatus failure) {
    codestream_.NotePacketError(failure);
    Require(codestream_.IsResilient() && !tile_.GetInput().HasPacked &&
                !precinct_.GetSlot().GetAddress(),
            failure);
    return Resync();
}

// Gives the packet up for lost and finds the SOP of a later one. Where every packet has an SOP, a
// counter far ahead is more likely damaged than true, and is believed only the second time.
bool Packet::Resync() {
    constexpr int kNearby = 3;
    precinct_.Resync = true;
    PacketInput& input = tile_.GetInput();
    bool doubtFarAhead = codestream_.ExpectsSopEverywhere();
    for (;; input.PendingSop.reset()) {
        if (!input.PendingSop) input.PendingSop = FindSop(input.Body);
        if (!input.PendingSop) return false;
        const int ahead = PacketsAhead(*input.PendingSop, tile_.GetPacketCount());
        if (ahead <= 0) {
            doubtFarAhead = codestream_.ExpectsSopEverywhere();
        } else if (ahead > kNearby && doubtFarAhead) {
            doubtFarAhead = false;
        } else if (tile_.GetPacketCount() + ahead < tile_.GetTotalPackets()) {
            return true;
        }
    }
}

}  // namespace j2k
