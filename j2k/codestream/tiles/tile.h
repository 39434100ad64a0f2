// One tile: its structure, built from the parameters, and its tile-parts, read or written.
//
// The codestream owns its tiles. One is created when it is first opened, and destroyed when it has
// been closed and, in an encoder, written.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "j2k/codestream/markers/packet_length_index.h"
#include "j2k/codestream/markers/tile_part_directory.h"
#include "j2k/codestream/packets/packet.h"
#include "j2k/codestream/packets/packet_sequencer.h"
#include "j2k/codestream/tiles/tile_component.h"

namespace j2k {

// What the parameters in force say of a whole tile. The tiles without values of their own share
// the main header's (Codestream::GetMainTileStyle), which are read once.
struct TileStyle {
    TileStyle() = default;
    TileStyle(const ParamObject& store, int tile);

    Point Anchor;
    int Layers = 0;
    bool ColourTransform = false;
    bool Sop = false;
    bool Eph = false;
    int TilePartSplit = 0;
    bool WritesPlt = false;
};

class Tile {
public:
    Tile(Codestream& codestream, int index, const Rect& rect);
    Tile(const Tile&) = delete;

    // Builds the tile, or gets a restarted one ready again. A decoder reads the first tile-part's
    // header for that; a tile that has none decodes as if its packets were empty.
    void Open();
    bool NeedsOpening() const { return needsOpening_; }
    // Hands the tile to the sample pipeline.
    void RegisterRegion();
    // The sample pipeline is done. This may destroy the tile.
    void Close();
    bool IsClosed() const { return closed_; }
    // Forgets all that was read, so that a persistent tile is read again from its first tile-part.
    void Restart();

    // The tile's parameters outlive it, and it can be built again.
    bool Keep = false;

    // As the sample pipeline sees them.
    TileComponent& GetComponent(int n);
    bool GetYcc() const;

    Codestream& GetCodestream() const { return codestream_; }
    int GetIndex() const { return index_; }
    const Rect& GetRect() const { return rect_; }
    std::span<TileComponent> GetAllComponents() { return components_; }
    Point GetAnchor() const { return style_.Anchor; }
    int GetLayers() const { return style_.Layers; }
    int GetLayersToDecode() const;
    bool UsesColourTransform() const { return style_.ColourTransform; }
    bool UsesSop() const { return style_.Sop; }
    bool UsesEph() const { return style_.Eph; }
    // A TilePartSplit, and whether tile-part headers list the lengths of their packets.
    int GetTilePartSplit() const { return style_.TilePartSplit; }
    bool WritesPlt() const { return style_.WritesPlt; }
    int GetEmptyPacketBytes() const { return 1 + (UsesEph() ? kMarkerBytes : 0); }

    // Read or written so far.
    int GetTilePartCount() const { return tileParts_; }
    std::int64_t GetPacketCount() const { return sequencer_.GetPacketCount(); }
    std::int64_t GetTotalPackets() const { return sequencer_.GetTotalPackets(); }

    // Decoder.

    // Reads packets in their order until the precinct has all the layers that it can get.
    void ReadPacketsOf(const Precinct& precinct);
    // Reads packets in their order until one reaches the precinct, and returns its slot. Null if
    // none does.
    PrecinctRef* ReadPacketsUpTo(Resolution& resolution, Point precinct);
    // Reads the POC segments of the next tile-part that has any, however far ahead. False if no
    // further tile-part has.
    bool ReadProgressionsAhead();
    // Its first tile-part brought POC segments, which replace the main header's (A.6.6).
    bool HasOwnFirstProgressions() const { return ownFirstProgressions_; }
    bool IsFinished() const { return finished_; }
    // The codestream has no tile-part of it, so all its samples are zero.
    bool IsMissing() const { return finished_ && tileParts_ == 0; }
    PacketInput& GetInput() { return input_; }

    // Encoder.

    bool IsNextPacketReady();
    // Even a tile without packets needs a tile-part (A.4.2).
    bool IsWritten() const { return tileParts_ > 0 && GetPacketCount() == GetTotalPackets(); }
    // Writes as many packets as are ready and belong in one tile-part. Returns its length, or 0.
    std::int64_t WriteTilePart();
    // The bytes of the tile-part headers still to be written, but for the packet lengths in their
    // PLT segments. Packets not yet ready are taken to join the tile-parts that they fall into.
    std::int64_t MeasureTilePartHeaders();
    // Refuses the tile-parts that the next flush would write if a segment cannot describe them,
    // before it writes a byte.
    void CheckTilePartsToWrite();

private:
    void InitFromParameters();
    void CheckColourTransform() const;
    void ComputeRegionGeometry();
    void RegisterAreas();

    bool ReadTilePartHeader();
    // The next packet, or else the next tile-part's header, or else the end.
    void ReadFurther();
    void ReadHeaderSegments(const TilePart& part);
    // Hands a header segment to the tile's parameters. False if none takes it.
    bool ReadParameters(const MarkerSegment& segment, int tilePart);
    bool ReadNextPacket();
    bool SkipIndexedPrecinct(const PacketId& packet, std::int64_t address);
    void FinishReading();

    // These step the sequencer on; the callers put it back.
    template <class Visit>
    std::int64_t StepOverTilePart(bool all, Visit visit);
    std::vector<std::int64_t> StepOverReadyTilePart();
    // The lengths of the packets that the next tile-part would hold; 0 for any not measured yet.
    std::vector<std::int64_t> PlanTilePart();
    // The packets of each tile-part still to be written. Those not yet ready are taken to join the
    // tile-parts that they fall into.
    std::vector<std::int64_t> PlanTileParts();
    // Even with all its packets ready, a tile may need more tile-parts than an SOT can number, or
    // progressions that wait for a tile-part without packets, which is never written.
    void RequireTilePartsFit();
    // Refuses what no segment of the tile's headers can hold as such, before it could be taken for
    // progressions that leave packets out.
    void RequireHeadersFit();
    void WriteTilePartHeader(ByteSink& sink, int tilePart, std::span<const std::int64_t> lengths);
    // Psot of a tile-part whose packets have these lengths, all measured. Refuses a tile-part that
    // no SOT or PLT segment can describe.
    std::int64_t MeasureTilePart(int tilePart, std::span<const std::int64_t> lengths);
    Precinct* FindReadyPrecinct(const std::optional<PacketId>& packet);

    // Calls `visit` for every precinct that is loaded.
    template <class Visit>
    void ForEachPrecinct(Visit visit) {
        for (TileComponent& component : components_) {
            for (Resolution& resolution : component.GetResolutions()) {
                resolution.ForEachSlot([&](const PrecinctRef& slot) {
                    if (slot.GetPrecinct()) visit(*slot.GetPrecinct());
                });
            }
        }
    }

    Codestream& codestream_;
    int index_;
    Rect rect_;
    TileStyle style_;
    std::vector<TileComponent> components_;
    PacketSequencer sequencer_{*this};
    int tileParts_ = 0;

    bool needsOpening_ = true;
    bool registered_ = false;
    bool closed_ = false;

    PacketInput input_;
    std::unique_ptr<PacketLengthIndex> packetLengths_;
    int announcedTileParts_ = 0;
    int progressionTileParts_ = 0;  // Those whose POC segments are in the store.
    bool ownFirstProgressions_ = false;
    bool finished_ = false;
};

}  // namespace j2k
