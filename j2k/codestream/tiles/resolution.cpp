/*
 * Lays out the precincts and subbands of a resolution level and answers questions about them.
 * Build comes first, and SetRegion then narrows the level and its bands to what a view needs. The
 * stored rectangles are real ones, which the getters for the sample pipeline turn into apparent
 * ones. Precinct slots are addressed by their row-major index in the precinct range.
 */
#include "j2k/codestream/tiles/resolution.h"

#include <climits>

#include "j2k/codestream/codestream.h"

namespace j2k {
namespace {

// An empty rectangle is passed over, so that its position cannot stretch the result.
Rect Enclose(const Rect& a, const Rect& b) {
    if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() ? b : a;
    return Rect::FromEdges(std::min(a.Y, b.Y), std::min(a.X, b.X), std::max(a.Bottom(), b.Bottom()),
                           std::max(a.Right(), b.Right()));
}

}  // namespace

void Resolution::Build(TileComponent& component, int reduction, const Rect& rect,
                       const Grid& precincts) {
    Require(CheckPowerOfTwoPair(precincts));
    // The fields come before the loop, because GetSubbands chooses the number of bands by level_
    // and each Subband reads the rectangle and the precinct grid back from here.
    component_ = &component;
    reduction_ = reduction;
    level_ = component.GetLevels() - reduction;
    rect_ = rect;
    precinctGrid_ = precincts;
    precinctRange_ = CellRange(precincts, rect);
    Require(precinctRange_.Area() <= INT_MAX, J2kStatus::OutOfMemory);

    // Level 0 starts at 0 and builds LL alone. A higher level starts at 1 and builds the other
    // three, so orientation less one is the index in bands_.
    int next = level_ > 0;
    for (Subband& band : GetSubbands()) {
        const auto orientation = static_cast<Orientation>(next++);
        band = Subband(*this, orientation, component.GetBlockSize(),
                       component.GetQuantisation(*this, orientation));
    }
}

int Resolution::CountPrecinctNodes(Point index) {
    const Rect area = GetPrecinctArea(index);
    std::int64_t nodes = 0;
    for (const Subband& band : GetSubbands()) {
        nodes += CountTagTreeNodes(band.GetBlocksIn(area).GetSize());
    }
    return static_cast<int>(nodes);
}

Tile& Resolution::GetTile() const {
    return component_->GetTile();
}

bool Resolution::IsReversible() const {
    return component_->IsReversible();
}

int Resolution::GetTransformId() const {
    return component_->GetKernel().GetTransformId();
}

bool Resolution::IsRoiLevel() const {
    return GetSubbandLevel() <= component_->GetRoiLevels();
}

Resolution* Resolution::GetLower() const {
    return component_->FindResolution(reduction_ + 1);
}

Rect Resolution::GetDims() const {
    return GetTile().GetCodestream().GetAppearance().MapRectToApparent(region_);
}

Rect Resolution::GetValidPrecincts() const {
    return GetTile().GetCodestream().GetAppearance().MapRectToApparent(validPrecincts_);
}

Subband& Resolution::GetSubband(Orientation orientation) {
    const Orientation real = GetTile().GetCodestream().GetAppearance().Turn(orientation);
    return bands_[std::max(static_cast<int>(real) - 1, 0)];
}

// A precinct that starts before the tile is met at the tile's edge.
Point Resolution::GetCanvasPosition(Point index) const {
    const auto position = [&](int cell, int side, int anchor, int factor, int tileStart) {
        // Cell 3 of side 64, two levels down with subsampling 2 and anchor 0, starts at (192 << 2)
        // * 2 = 1536. The anchor is added unscaled, and 64 bits hold the product before it is
        // narrowed.
        const std::int64_t start = (std::int64_t{cell} * side << reduction_) * factor + anchor;
        return static_cast<int>(std::max<std::int64_t>(start, tileStart));
    };
    const auto& [anchor, size] = precinctGrid_;
    const Size factors = component_->GetInfo().Subsampling;
    const Rect& tile = GetTile().GetRect();
    return {position(index.Y, size.Height, anchor.Y, factors.Height, tile.Y),
            position(index.X, size.Width, anchor.X, factors.Width, tile.X)};
}

std::int64_t Resolution::GetPrecinctIdentifier(Point index) const {
    // Precincts are numbered from the lowest resolution up, then interleaved by component and by
    // tile. Sequence 5 in component 1 of 3 gives 16, and in tile 2 of 4 that becomes 66.
    std::int64_t sequence = precinctRange_.IndexOf(index);
    for (const Resolution* lower = GetLower(); lower; lower = lower->GetLower()) {
        sequence += lower->precinctRange_.Area();
    }
    Tile& tile = GetTile();
    const std::int64_t inTile =
        sequence * std::ssize(tile.GetAllComponents()) + component_->GetIndex();
    return inTile * tile.GetCodestream().GetTileCount() + tile.GetIndex();
}

std::optional<int> Resolution::FindOpenedSlotInRow(Point index) {
    const int from = precinctRange_.IndexOf(index);
    // One past the last slot of this row. With columns 2 to 6 and index.X 4 in the first row, from
    // is 2 and rowEnd is 5, so a hit at 5 belongs to the next row.
    const int rowEnd = from + precinctRange_.Width - (index.X - precinctRange_.X);
    const std::optional<int> found = slots_.FindFrom(from);
    if (!found || *found >= rowEnd) return std::nullopt;
    return index.X + (*found - from);
}

void Resolution::ReleasePrecinctSlots() {
    slots_.Clear();
}

void Resolution::SetRegion(const Rect& area, FilterExtents extents) {
    region_ = rect_.Intersect(area);
    Rect support;
    for (Subband& band : GetSubbands()) {
        // Synthesis may need band samples from outside the region, so the precincts are chosen by
        // this support and not by region_.
        support = Enclose(support, band.SetRegion(region_, extents));
    }
    validPrecincts_ = precinctRange_.Intersect(CellRange(precinctGrid_, support));
}

LevelPrecinctList& Resolution::GetLevelList() const {
    return GetTile().GetCodestream().GetLevelList(reduction_, component_->GetIndex());
}

// A corner precinct of one low-pass sample has no code-block whose closing would list it, yet it
// has packets like any other.
void Resolution::ListEmptyPrecincts() {
    const Rect& range = precinctRange_;
    for (const int y : {range.Y, range.Y + range.Height - 1}) {
        for (const int x : {range.X, range.X + range.Width - 1}) {
            // A precinct with code-blocks is listed by Subband::CloseBlock when its last one
            // closes. In a range one precinct wide or high the loops meet a corner twice, and
            // IsListed stops a second entry.
            if (CountPrecinctNodes({y, x}) > 0) continue;
            Precinct* precinct = OpenPrecinct({y, x});
            if (precinct && !precinct->IsListed()) GetLevelList().Append(*precinct);
        }
    }
}

}  // namespace j2k
