// The next packet of a precinct (B.9): reading it, finding its size at a slope threshold, writing
// it.
#pragma once

#include <optional>
#include <vector>

#include "j2k/codestream/packets/precinct.h"

namespace j2k {

class Tile;

// Stands for "no limit" in byte counts, with room to add to it.
inline constexpr std::int64_t kNoByteLimit = std::int64_t{1} << 52;

// Where a tile's packets are being read from.
struct PacketInput {
    ByteSource Body;         // The rest of the current tile-part.
    bool MayBeCut = false;   // That is the codestream's last.
    bool HasPacked = false;  // Headers come from PPM or PPT segments.
    std::vector<std::uint8_t> PackedBytes;
    ByteSource Packed;                // The rest of PackedBytes.
    std::optional<int> PendingSop;    // An SOP that has been read before its packet's turn.
    std::optional<bool> HasEverySop;  // Not known until a number is out of sequence.

    ByteSource& Headers() { return HasPacked ? Packed : Body; }
    void AddPackedHeaders(ByteSpan headers);
};

struct PacketSize {
    std::int64_t Total = 0;
    std::int64_t Header = 0;  // With SOP and EPH.
};

struct SimulationOptions {
    std::int64_t ByteLimit = kNoByteLimit;
    // Drop passes of the lowest slope kept until the packet fits, and settle the layer.
    bool TrimAllowed = false;
    // Begin by dropping all passes that the threshold does not keep.
    bool TrimFirst = false;
};

class Packet {
public:
    explicit Packet(Precinct& precinct);

    // False if the tile-part ends before the packet does. Damage fails the frame, unless the
    // codestream is resilient: then the packet is lost but counts as read.
    bool Read();

    // Without trimming, gives up with some size over the limit as soon as it has one.
    PacketSize Simulate(int layer, int threshold, const SimulationOptions& options = {});

    // Repeats the decisions of the last simulation. An empty packet has no threshold and no SOP.
    std::int64_t Write(std::optional<int> threshold);

private:
    // A misnumbered packet stands where it is due, in a tile whose packets are all there.
    enum class Start { kPacket, kMisnumbered, kEndOfTilePart, kOutOfSequence };

    Start ReadStart();
    bool HasEverySop();
    bool ReadHeader();
    bool ReadBlockHeaders(HeaderBitReader& bits, const BlockGrid& grid);
    bool ReadBodies();
    bool Recover(J2kStatus failure);
    bool Resync();

    std::int64_t ChoosePasses(int layer, int threshold);
    void WriteHeader(ByteSink& sink, int layer);
    bool TrimFromEnd(std::int64_t excess, int threshold);

    Precinct& precinct_;
    Tile& tile_;
    Codestream& codestream_;
};

}  // namespace j2k
