// Walks the packets of a tile in its progression order, or through the changes of its POC segments
// (B.12).
//
// Within one resolution of one component the packets come layer by layer or precinct by precinct.
// An order says no more than how these runs interleave, so the sequencer keeps a cursor in each and
// takes the packet with the smallest sort key. Its work is thus in proportion to the packets there
// are, not to the positions or layers that the headers claim.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "j2k/codestream/params/poc_params.h"

namespace j2k {

class Resolution;
class Tile;

struct PacketId {
    Resolution* Owner = nullptr;
    Point Precinct;
    int Layer = 0;
};

class PacketSequencer {
public:
    explicit PacketSequencer(Tile& tile) : tile_(tile) {}

    // Back to the first packet of a tile that has been built.
    void Start();

    // The packet that is due. There is none after the last, nor while the next progression waits
    // for the tile-part that brings it.
    std::optional<PacketId> NextPacket();
    // The packet that was due has been dealt with.
    void Advance();

    // Encoder: the tile-part that must be written for the records that order the tile's first
    // packets to be in the codestream.
    int GetFirstPocInstance() const { return state_.FirstInstance; }

    std::int64_t GetPacketCount() const { return state_.Packets; }
    std::int64_t GetTotalPackets() const { return totalPackets_; }

    void Save() { saved_ = state_; }
    void Restore() { state_ = saved_; }

private:
    using SortKey = std::array<int, 4>;

    // A resolution, and the layers that earlier progressions have covered in all its precincts.
    struct Run {
        Resolution* Owner;
        int LayersDone = 0;
    };

    // Where a component's runs are, from its highest resolution down.
    struct ComponentRuns {
        int First;
        int Count;
        int Levels;
    };

    struct Cursor {
        SortKey Key;
        PacketId Packet;
        int FirstLayer;

        bool operator<(const Cursor& other) const { return Key > other.Key; }
    };

    struct State {
        std::vector<Run> Runs;
        std::vector<Cursor> Cursors;  // A heap.
        Progression Current;
        ProgressionList Changes;  // Those of PocInstance, or the main header's before it.
        int PocInstance = 0;
        int FirstInstance = 0;  // That of the first records in Changes, if the tile's own.
        int PocRecord = 0;
        std::int64_t Packets = 0;
    };

    bool LoadProgression();
    std::optional<Progression> FetchProgression();
    Progression FetchFirstProgression();
    void TakeFirstChanges();
    bool EnterNextInstance();
    bool Step(Cursor& cursor) const;
    SortKey KeyOf(const PacketId& packet) const;

    Tile& tile_;
    std::int64_t totalPackets_ = 0;
    std::vector<ComponentRuns> componentRuns_;
    State state_;
    State saved_;
};

}  // namespace j2k
