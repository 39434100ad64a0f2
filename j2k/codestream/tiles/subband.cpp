/*
 * Divides a subband into code-blocks and lends them one at a time to the sample pipeline.
 * OpenBlock turns an apparent index into a real one, finds the precinct, has the tile read packets
 * if decoding, and fills the codestream's shared block record. CloseBlock counts the block off in
 * its precinct, and then either releases decoded data or stores what was encoded. SetRegion must
 * run before blocks are opened, since the valid blocks it sets decide which are handed out.
 */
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
    // With precincts of 256 and blocks of 64, a high band has a share of 128, keeps blocks of 64
    // and gets a shift of 1, while LL gets a shift of 2. With precincts of 64, the share of 32
    // cuts the blocks to 32 and the shift is 0.
    const int halving = orientation != Orientation::LL;
    const Size share{precincts.Cell.Height >> halving, precincts.Cell.Width >> halving};
    // High-pass sample k stands at 2k + 1, so a precinct origin of 1 falls on sample 0 along a
    // high-pass axis.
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
    // A step of 0.5 with Kmax 4 gives a range of 8, and 64 once squared. The stored step is used
    // even for a reversible band, for which GetStepSize returns 0.
    const float range = std::ldexp(quantisation_.Step, quantisation_.Kmax);
    return range * range * quantisation_.EnergyWeight;
}

std::optional<float> Subband::GetSquaredWeight() const {
    const float weight = quantisation_.RegionWeight;
    // Zero is a weight like any other; only a negative value means that none was given.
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
    // Maps band samples back to where they stand in the resolution. High-pass rows 3 to 5 stand at
    // 7, 9 and 11, so the edges are 2 * 3 + 1 = 7 and 2 * 6 - 1 + 1 = 12, the latter exclusive.
    return Rect::FromEdges(2 * region_.Y + high.Y, 2 * region_.X + high.X,
                           2 * region_.Bottom() - 1 + high.Y, 2 * region_.Right() - 1 + high.X);
}

int Subband::CountWantedBlocks(const Rect& blocks) const {
    return static_cast<int>(blocks.Intersect(validBlocks_).Area());
}

// High-pass sample k stands at 2k + 1, whose mirror image is sample -k - 1.
Rect Subband::GetDims() const {
    const Appearance& appearance = GetCodestream().GetAppearance();
    // The rectangle below is already turned, so its high-pass axes come from the apparent
    // orientation. Sample 3 stands at 7, and its mirror image at -7 is sample -4, one less than
    // plain negation gives.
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
    // Under a flip, the first apparent block is the last real one along that axis, so it is mapped
    // back before its clipped size is taken.
    const Point first = appearance.MapPointToReal(GetValidBlocks().Origin());
    return {appearance.Turn(blockGrid_.Cell),
            appearance.Turn(blockGrid_.CellRect(first, region_).GetSize())};
}

CodeBlockBuffer* Subband::OpenBlock(Point index) {
    Codestream& codestream = GetCodestream();
    index = codestream.GetAppearance().MapPointToReal(index);
    if (!IsBlockWanted(index)) return nullptr;
    CodeBlockBuffer& block = codestream.GetBlockBuffer();
    Describe(block, index);
    const Point place = PrecinctOf(index);
    PrecinctRef* slot = FindReachedSlot(place);
    if (!slot) {
        // No packet reached the precinct, so the block is assembled without data. Owner is not set
        // here, and while it is null CloseBlock has nothing to count or release.
        AssembleCodeBlock({}, {}, block, 0);
        return &block;
    }
    Precinct* precinct = slot->Open(*resolution_, place, true);
    if (!precinct || !precinct->HasOpenBlocks()) return nullptr;

    block.Owner = precinct;
    block.Leaf = &precinct->GetLeaf(*this, index);
    if (codestream.IsDecoding()) {
        Tile& tile = resolution_->GetTile();
        // Packets must be read before the node is looked up, since they bring its contents. A
        // block without a node is assembled from an empty one.
        tile.ReadPacketsOf(*precinct);
        const CodeBlockNode* node = precinct->FindBlock(*block.Leaf);
        AssembleCodeBlock(*block.Leaf, node ? *node : CodeBlockNode{}, block,
                          tile.GetLayersToDecode());
    }
    return &block;
}

PrecinctRef* Subband::FindReachedSlot(Point precinct) const {
    Tile& tile = resolution_->GetTile();
    const Codestream& codestream = tile.GetCodestream();
    // Such precincts are complete before any packet is read, and a limit of no layers reads none.
    if (!codestream.IsDecoding() || codestream.GetOptions().PrecinctDataNotFromPackets ||
        tile.GetLayersToDecode() < 1) {
        return &resolution_->GetSlot(precinct);
    }
    return tile.ReadPacketsUpTo(*resolution_, precinct);
}

int Subband::FindBlockWithData(Point index, int end) const {
    const Codestream& codestream = GetCodestream();
    // While packets remain, one of them may still bring data to any precinct, so no block can be
    // skipped yet.
    if (!codestream.IsDecoding() || !resolution_->GetTile().IsFinished()) return index.X;
    const Appearance& appearance = codestream.GetAppearance();
    const auto precinctOf = [&](Point block) {
        return PrecinctOf(appearance.MapPointToReal(block));
    };
    // The slots are sorted along real rows. Other rows are searched block by block.
    if (appearance.Transpose || appearance.HorizontalFlip) {
        while (index.X < end && !resolution_->FindSlot(precinctOf(index))) ++index.X;
        return index.X;
    }
    const Point precinct = precinctOf(index);
    const std::optional<int> column = resolution_->FindOpenedSlotInRow(precinct);
    if (!column) return end;
    // With a shift of 2, precinct column 5 begins at block 20. A search from block 22 inside that
    // precinct stays at 22, and one that ends at 18 returns 18.
    return std::clamp(*column << precinctShift_.X, index.X, end);
}

void Subband::Describe(CodeBlockBuffer& block, Point index) const {
    const Rect whole = blockGrid_.CellRect(index, rect_);
    const Rect wanted = whole.Intersect(region_);
    const Appearance& appearance = GetCodestream().GetAppearance();
    block.SetSize(whole.GetSize());
    // The wanted part is given relative to the block's own corner: for a block at column 64 and a
    // region from column 80, it starts at 16.
    block.SetRegion(Rect::At(wanted.Origin() - whole.Origin(), wanted.GetSize()));
    block.SetTranspose(appearance.Transpose);
    block.SetVFlip(appearance.VerticalFlip);
    block.SetHFlip(appearance.HorizontalFlip);
    block.SetStyle(resolution_->GetTileComponent().GetBlockStyle());
    block.SetOrientation(orientation_);
    block.SetKmax(quantisation_.Kmax);
}

void Subband::CloseBlock(CodeBlockBuffer& block) {
    if (!block.Owner) return;
    Codestream& codestream = GetCodestream();
    Precinct& precinct = *block.Owner;
    // Counted first, because the tests of HasOpenBlocks below must already see this block as
    // closed.
    precinct.CountClosedBlock();
    if (codestream.IsDecoding()) {
        // A persistent codestream keeps the block's data, so that it can be opened again.
        if (!codestream.GetOptions().Persistent) precinct.ReleaseBlock(*block.Leaf);
        if (!precinct.HasOpenBlocks()) precinct.Release();
    } else {
        StoreCodeBlock(precinct.GetEncodedBlock(*block.Leaf), block, codestream.GetCodeBuffers());
        codestream.NoteCodedBlock(block);
        // The precinct is listed only after its last block has been stored, so a precinct listed
        // here has all its wanted blocks coded.
        if (!precinct.HasOpenBlocks()) resolution_->GetLevelList().Append(precinct);
    }
    // Clearing the owner makes a second close do nothing, and keeps the next block lent in this
    // record from being counted against this precinct.
    block.Owner = nullptr;
    block.Leaf = nullptr;
}

}  // namespace j2k
