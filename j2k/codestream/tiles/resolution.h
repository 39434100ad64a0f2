// One resolution level of a tile-component (B.5): its subbands and the slots of its precincts.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "j2k/codestream/packets/precinct.h"
#include "j2k/codestream/tiles/subband.h"

namespace j2k {

class LevelPrecinctList;
class Tile;
class TileComponent;

// Its subbands and precincts point back at it, so once built it stays where it is.
class Resolution {
public:
    // `reduction` counts the levels down from the highest. `rect` is not empty.
    void Build(TileComponent& component, int reduction, const Rect& rect, const Grid& precincts);
    ~Resolution() { ReleasePrecinctSlots(); }

    TileComponent& GetTileComponent() const { return *component_; }
    Tile& GetTile() const;
    // 0 is the lowest.
    int GetLevel() const { return level_; }
    // The decomposition level of the subbands: 1 at the highest resolution.
    int GetSubbandLevel() const { return reduction_ + (level_ > 0); }
    bool IsReversible() const;
    int GetTransformId() const;
    bool IsRoiLevel() const;

    // As the sample pipeline sees them.

    // Null at level 0, and where the level below has no samples.
    Resolution* GetLower() const;
    Rect GetDims() const;
    Rect GetValidPrecincts() const;
    // LL at level 0, the other three above it.
    Subband& GetSubband(Orientation orientation);

    // In real coordinates.

    const Rect& GetRect() const { return rect_; }
    std::span<Subband> GetSubbands() { return std::span(bands_).first(level_ > 0 ? 3 : 1); }
    const Grid& GetPrecinctGrid() const { return precinctGrid_; }
    const Rect& GetPrecinctRange() const { return precinctRange_; }
    Rect GetPrecinctArea(Point index) const { return precinctGrid_.CellRect(index, rect_); }
    // Where on the canvas the positional progression orders meet a precinct (B.12.1.3).
    Point GetCanvasPosition(Point index) const;
    std::int64_t GetPrecinctIdentifier(Point index) const;
    // The tag-tree nodes of a precinct.
    int CountPrecinctNodes(Point index);

    // Those that have been opened, in row-major order.
    template <class Visit>
    void ForEachSlot(Visit visit) {
        slots_.ForEach(visit);
    }
    PrecinctRef& GetSlot(Point index) { return slots_.Open(precinctRange_.IndexOf(index)); }
    // Null if the slot has not been opened.
    PrecinctRef* FindSlot(Point index) { return slots_.Find(precinctRange_.IndexOf(index)); }
    // The first column from `index` on in its row of precincts whose slot has been opened.
    std::optional<int> FindOpenedSlotInRow(Point index);
    Precinct* OpenPrecinct(Point index, bool recount = false) {
        return GetSlot(index).Open(*this, index, recount);
    }
    void ReleasePrecinctSlots();

    // Restricts the resolution to an area, and its subbands to what the synthesis of that needs.
    void SetRegion(const Rect& area, FilterExtents extents);
    const Rect& GetRegion() const { return region_; }

    // The encoder's.
    LevelPrecinctList& GetLevelList() const;
    void ListEmptyPrecincts();

private:
    TileComponent* component_ = nullptr;
    int reduction_ = 0;
    int level_ = 0;
    Rect rect_;
    Rect region_;
    Grid precinctGrid_;
    Rect precinctRange_;
    Rect validPrecincts_;
    std::array<Subband, 3> bands_;
    PrecinctSlots slots_;
};

}  // namespace j2k
