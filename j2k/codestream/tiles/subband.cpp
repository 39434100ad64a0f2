#include "j2k/codestream/tiles/subband.h"

#include <cmath>

#include "j2k/codestream/codestream.h"
#include "j2k/codestream/packets/block_reader.h"
#include "j2k/codestream/packets/block_writer.h"

namespace j2k {

Subband::Subband(Resolution& resolution, Orientation orientation, Size blockSize,
                 const Quantisation& quantisation)
    : resolution_(&resolution), orientation_(orientation), quantisation_(quantisation) {
    rect_ = ToBand(resolution.GetRect());

    // Above the lowest resolution, a band has half of a precinct's samples each way (B.7).
    const Grid& precincts = resolution.GetPrecinctGrid();
    const int halving = orientation != Orientation::LL;
    const Size share{precincts.Cell.Height >> halving, precincts.Cell.Width >> halving};
    const Point high = HighPassAxes(orientation);
    blockGrid_ = {
        {high.Y ? 0 : precincts.Origin.Y, high.X ? 0 : precincts.Origin.X},
        {std::min(blockSize.Height, share.Height), std::min(blockSize.Width, share.Width)}};
    Require(CheckPowerOfTwoPair(blockGrid_));
    precinctShift_ = {ExactLog2(share.Height) - ExactLog2(blockGrid_.Cell.Height),
                      ExactLog2(share.Width) - ExactLog2(blockGrid_.Cell.Width)};
}

Codestream& Subband::GetCodestream() const {
    return resolution_->GetTile().GetCodestream();
}

Orientation Subband::GetOrientation() const {
    return GetCodestream().GetAppearance().Turn(orientation_);
}

bool Subband::IsReversible() const {
    return resolution_->IsReversible();
}

float Subband::GetKmaxScale() const {
    const float range = std::ldexp(quantisation_.Step, quantisation_.Kmax);
    return range * range * quantisation_.EnergyWeight;
}

std::optional<float> Subband::GetSquaredWeight() const {
    const float weight = quantisation_.RegionWeight;
    return weight < 0 ? std::nullopt : std::optional(weight * weight);
}

Rect Subband::ToBand(const Rect& area, FilterExtents extents) const {
    return orientation_ == Orientation::LL ? area : SplitRect(area, orientation_, extents);
}

Rect Subband::SetRegion(const Rect& area, FilterExtents extents) {
    region_ = area.IsEmpty() ? Rect{} : rect_.Intersect(ToBand(area, extents));
    validBlocks_ = CellRange(blockGrid_, region_);
    if (orientation_ == Orientation::LL || region_.IsEmpty()) return region_;
    const Point high = HighPassAxes(orientation_);
    return Rect::FromEdges(2 * region_.Y + high.Y, 2 * region_.X + high.X,
                           2 * region_.Bottom() - 1 + high.Y, 2 * region_.Right() - 1 + high.X);
}

int Subband::CountWantedBlocks(const Rect& blocks) const {
    return static_cast<int>(blocks.Intersect(validBlocks_).Area());
}

// High-pass sample k stands at 2k + 1, whose mirror image is sample -k - 1.
Rect Subband::GetDims() const {
    const Appearance& appearance = GetCodestream().GetAppearance();
    const Point high = HighPassAxes(GetOrientation());
    Rect dims = appearance.MapRectToApparent(region_);
    if (appearance.VerticalFlip) dims.Y -= high.Y;
    if (appearance.HorizontalFlip) dims.X -= high.X;
    return dims;
}

Rect Subband::GetValidBlocks() const {
    return GetCodestream().GetAppearance().MapRectToApparent(validBlocks_);
}

Subband::BlockSizes Subband::GetBlockSize() const {
    const Appearance& appearance = GetCodestream().GetAppearance();
    const Point first = appearance.MapPointToReal(GetValidBlocks().Origin());
    return {appearance.Turn(blockGrid_.Cell),
            appearance.Turn(blockGrid_.CellRect(first, region_).GetSize())};
}

Precinct* Subband::FindPrecinct(Point index) {
    if (!IsBlockWanted(index)) return nullptr;
    Precinct* precinct =
        resolution_->OpenPrecinct({index.Y >> precinctShift_.Y, index.X >> precinctShift_.X}, true);
    return precinct && precinct->HasOpenBlocks() ? precinct : nullptr;
}

CodeBlockBuffer* Subband::OpenBlock(Point index) {
    Codestream& codestream = GetCodestream();
    index = codestream.GetAppearance().MapPointToReal(index);
    Precinct* precinct = FindPrecinct(index);
    if (!precinct) return nullptr;

    CodeBlockBuffer& block = codestream.GetBlockBuffer();
    Describe(block, index);
    block.Owner = precinct;
    block.Node = &precinct->GetNode(*this, index);
    if (codestream.IsDecoding()) {
        Tile& tile = resolution_->GetTile();
        tile.ReadPacketsOf(*precinct);
        AssembleCodeBlock(*block.Node, block, tile.GetLayersToDecode());
    }
    return &block;
}

void Subband::Describe(CodeBlockBuffer& block, Point index) const {
    const Rect whole = blockGrid_.CellRect(index, rect_);
    const Rect wanted = whole.Intersect(region_);
    const Appearance& appearance = GetCodestream().GetAppearance();
    block.SetSize(whole.GetSize());
    block.SetRegion(Rect::At(wanted.Origin() - whole.Origin(), wanted.GetSize()));
    block.SetTranspose(appearance.Transpose);
    block.SetVFlip(appearance.VerticalFlip);
    block.SetHFlip(appearance.HorizontalFlip);
    block.SetStyle(resolution_->GetTileComponent().GetBlockStyle());
    block.SetOrientation(orientation_);
    block.SetKmax(quantisation_.Kmax);
}

void Subband::CloseBlock(CodeBlockBuffer& block) {
    Codestream& codestream = GetCodestream();
    Precinct& precinct = *block.Owner;
    if (codestream.IsDecoding()) {
        ReleaseBlock(codestream, precinct, *block.Node);
    } else {
        precinct.CountClosedBlock();
        StoreCodeBlock(*block.Node, block, codestream.GetCodeBuffers());
        codestream.NoteCodedBlock(block);
        if (!precinct.HasOpenBlocks()) resolution_->GetLevelList().Append(precinct);
    }
    block.Owner = nullptr;
    block.Node = nullptr;
}

// A decoder is done with the block's data.
void Subband::ReleaseBlock(Codestream& codestream, Precinct& precinct, CodeBlockNode& node) {
    precinct.CountClosedBlock();
    if (!codestream.GetOptions().Persistent) node.ReleaseBuffers(codestream.GetCodeBuffers());
    if (!precinct.HasOpenBlocks()) precinct.Release();
}

// Hostile streams may claim millions of blocks and give data to none, so those cost little.
int Subband::SkipEmptyBlocks(Point first, int count) {
    Codestream& codestream = GetCodestream();
    if (!codestream.IsDecoding()) return 0;
    // The view only turns and mirrors, so a step along an apparent row is one step everywhere.
    const Point step = codestream.GetAppearance().MapPointToReal({0, 1});
    Point index = codestream.GetAppearance().MapPointToReal(first);
    Precinct* precinct = nullptr;
    Point place;
    for (int skipped = 0; skipped < count; ++skipped, index = index + step) {
        const Point next{index.Y >> precinctShift_.Y, index.X >> precinctShift_.X};
        if (!precinct || next != place || !IsBlockWanted(index)) {
            precinct = FindPrecinct(index);
            if (!precinct) return skipped;
            place = next;
            resolution_->GetTile().ReadPacketsOf(*precinct);
        }
        CodeBlockNode& node = precinct->GetNode(*this, index);
        if (node.PassesHeld > 0) return skipped;
        ReleaseBlock(codestream, *precinct, node);
        // Its last block gone, the precinct may have been handed back.
        if (!precinct->HasOpenBlocks()) precinct = nullptr;
    }
    return count;
}

}  // namespace j2k
