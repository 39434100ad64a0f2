/*
 * Takes a tile from opening to retirement. Open reads the first tile-part header when decoding,
 * builds the components from the parameters in force and starts the packet sequencer.
 * RegisterRegion then fits the components to the current view, and Close releases what was decoded
 * and may destroy the tile. Restart clears the reading state but keeps the components, so that
 * Open can run again cheaply.
 */
#include "j2k/codestream/tiles/tile.h"

#include <utility>

#include "j2k/codestream/codestream.h"

namespace j2k {

Tile::Tile(Codestream& codestream, int index, const Rect& rect)
    : codestream_(codestream), index_(index), rect_(rect) {}

void Tile::Open() {
    if (codestream_.IsDecoding()) {
        if (codestream_.GetOptions().IndexPacketLengths) {
            packetLengths_ = std::make_unique<PacketLengthIndex>();
        }
        // The header comes before InitFromParameters, because it can bring parameters of the
        // tile's own. If there is none, finished_ with no tile-parts counted is what makes
        // IsMissing true.
        finished_ = !ReadTilePartHeader();
    }
    // A restarted tile still has its components, and rebuilds them only if the parameters have
    // changed.
    if (components_.empty() || codestream_.GetParams().IsTreeChanged()) InitFromParameters();
    // A tile that the codestream does not have has no packets to put in order.
    if (!IsMissing()) sequencer_.Start();
    if (!codestream_.IsDecoding()) RequireTilePartsFit();
    needsOpening_ = false;
}

TileStyle::TileStyle(const ParamObject& store, int tile) {
    const auto& cod = store.InForce<CodParams>(tile);
    Sop = cod.IsOn(param::Scod_SOP);
    Eph = cod.IsOn(param::Scod_EPH);
    ColourTransform = cod.IsOn(param::SGcod_ColorTrans);
    Anchor = cod.GetPair<Point>(param::Scod_ALB).value_or(Point{});
    const auto& org = store.InForce<OrgParams>(tile);
    TilePartSplit = org.GetInt(param::Ztwx).value_or(0);
    WritesPlt = org.IsOn(param::Zzwlt);
    // An absent layer count becomes 0, which InitFromParameters refuses.
    Layers = cod.GetInt(param::SGcod_Layers).value_or(0);
}

void Tile::InitFromParameters() {
    const ParamObject& store = codestream_.GetParams();
    // Either kind of parameters is enough for the tile to need a style of its own; otherwise it
    // copies the one already read for the main header.
    const bool own = store.Find<CodParams>(index_) || store.Find<OrgParams>(index_);
    style_ = own ? TileStyle(store, index_) : codestream_.GetMainTileStyle();
    // ISO/IEC 15444-1 keeps both grids at the origin, and no reader of it would place them
    // elsewhere.
    Require(codestream_.IsDecoding() || GetAnchor() == Point{}, J2kStatus::InvalidParameters);
    Require(GetLayers() >= 1 && GetLayers() <= kMaxLayers, J2kStatus::InvalidParameters);
    codestream_.NoteLayers(GetLayers());

    // The vector gets its full size before any Build, because resolutions keep pointers to their
    // component and a later reallocation would leave them dangling.
    components_ = std::vector<TileComponent>(store.GetComponentCount());
    // A few bytes can claim thousands of tiles, so those that are missing must cost little.
    for (int c = 0; c < std::ssize(components_); ++c) components_[c].Build(*this, c, !IsMissing());
    if (UsesColourTransform()) CheckColourTransform();
}

void Tile::CheckColourTransform() const {
    const auto likeFirst = [&](int c) {
        return components_[c].IsReversible() == components_[0].IsReversible() &&
               components_[c].GetInfo().Subsampling == components_[0].GetInfo().Subsampling;
    };
    // The count is tested first, so that likeFirst never indexes past the last component.
    Require(std::ssize(components_) >= kColourComponents && likeFirst(1) && likeFirst(2),
            J2kStatus::InvalidParameters);
}

void Tile::ComputeRegionGeometry() {
    const InputRestrictions& view = codestream_.GetRestrictions();
    const Rect region = rect_.Intersect(*view.Region);
    for (TileComponent& component : components_) {
        // With FirstComponent 1 and two components in view, components 1 and 2 get the region.
        // Component 0 gives -1 and component 3 gives 2, so both get an empty one.
        const int n = component.GetIndex() - view.FirstComponent;
        component.SetRegion(n >= 0 && n < view.Components ? region : Rect{}, view.DiscardLevels);
    }
}

void Tile::RegisterRegion() {
    ComputeRegionGeometry();
    // The geometry follows every change of view, but an encoder adds the tile's area to the level
    // lists once, even if it registers again.
    if (!std::exchange(registered_, true) && !codestream_.IsDecoding()) RegisterAreas();
}

// Levels that a tile-component does not have will never be coded, and count as done.
void Tile::RegisterAreas() {
    for (TileComponent& component : components_) {
        for (int reduction = 0; reduction <= kMaxLevels; ++reduction) {
            Resolution* resolution = component.FindResolution(reduction);
            codestream_.GetLevelList(reduction, component.GetIndex())
                .AddArea(rect_, resolution != nullptr);
            if (resolution) resolution->ListEmptyPrecincts();
        }
    }
}

void Tile::Close() {
    const CodestreamOptions& options = codestream_.GetOptions();
    if (codestream_.IsDecoding()) ForEachPrecinct([](Precinct& precinct) { precinct.Release(); });
    // A persistent tile stays open for another pass unless Keep is set, in which case it can be
    // built again from its parameters.
    if (options.Persistent && !Keep) return;
    closed_ = true;
    // This must stay the last statement, since it may destroy the tile. An encoder's tile with
    // packets still to write is only marked as closed.
    if (codestream_.IsDecoding() || IsWritten()) codestream_.RetireTile(index_);
}

void Tile::Restart() {
    for (TileComponent& component : components_) component.ReleasePrecincts();
    // The sequencer is not reset here, because Open starts it again. The record of POC segments
    // already in the store is kept, as the store itself is not cleared.
    input_ = {};
    tileParts_ = announcedTileParts_ = 0;
    closed_ = finished_ = false;
    needsOpening_ = true;
}

TileComponent& Tile::GetComponent(int n) {
    return components_[codestream_.GetRestrictions().FirstComponent + n];
}

bool Tile::GetYcc() const {
    const InputRestrictions& view = codestream_.GetRestrictions();
    // The transform mixes the first three components, so a view that starts later or holds fewer
    // cannot have it undone.
    return UsesColourTransform() && view.FirstComponent == 0 &&
           view.Components >= kColourComponents;
}

int Tile::GetLayersToDecode() const {
    // The limit may be below 1, in which case Subband::FindReachedSlot opens the slot without
    // reading packets.
    return std::min(GetLayers(), codestream_.GetRestrictions().LayerLimit);
}

}  // namespace j2k
