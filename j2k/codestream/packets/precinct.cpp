#include "j2k/codestream/packets/precinct.h"

#include <utility>

#include "j2k/codestream/codestream.h"
#include "j2k/codestream/packets/packet.h"

namespace j2k {

Precinct::Precinct(PrecinctSizeClass& sizeClass, int nodeCount) : sizeClass_(sizeClass) {
    nodes_.reserve(nodeCount);
}

Codestream& Precinct::GetCodestream() const {
    return resolution_->GetTile().GetCodestream();
}

void Precinct::Build(Resolution& resolution, PrecinctRef& slot, Point index) {
    resolution_ = &resolution;
    slot_ = &slot;
    area_ = resolution.GetPrecinctArea(index);
    layerCount_ = 0;
    complete_ = Resync = false;
    nodes_.assign(resolution.CountPrecinctNodes(index), {});

    const Codestream& codestream = GetCodestream();
    const bool keepAll = !codestream.IsDecoding() || codestream.GetOptions().Persistent;
    std::span memory(nodes_);
    gridCount_ = 0;
    for (const Subband& band : resolution.GetSubbands()) {
        const Rect blocks = band.GetBlocksIn(area_);
        const TagTree tree = BuildTagTree(memory, blocks.GetSize());
        grids_[gridCount_++] = {blocks, tree};
        for (int i = 0; i < blocks.Area(); ++i) {
            tree[i].SetStyle(resolution.GetTileComponent().GetBlockStyle());
            if (!keepAll && !band.IsBlockWanted(blocks.PointAt(i))) tree[i].MarkNotWanted();
        }
    }
    CountRegionBlocks();
}

void Precinct::CountRegionBlocks() {
    openBlocks_ = 0;
    for (const Subband& band : resolution_->GetSubbands()) {
        openBlocks_ += band.CountWantedBlocks(grids_[band.GetPlace()].Blocks);
    }
}

CodeBlockNode& Precinct::GetNode(const Subband& band, Point block) const {
    const BlockGrid& grid = grids_[band.GetPlace()];
    return grid.Tree[grid.Blocks.IndexOf(block)];
}

bool Precinct::ReadPacket() {
    if (!Packet(*this).Read()) return false;
    CountPacket();
    if (layerCount_ == resolution_->GetTile().GetLayers()) MarkComplete();
    return true;
}

void Precinct::MarkComplete() {
    if (!std::exchange(complete_, true) && !HasOpenBlocks()) Release();
}

void Precinct::Release() {
    openBlocks_ = 0;
    // While packets are to come, their headers cannot be parsed without what the earlier ones said.
    if (complete_ && (slot_->GetAddress() || !GetCodestream().GetOptions().Persistent)) {
        slot_->Park();
    }
}

void Precinct::ResetBlocks() {
    CodeBufferServer& server = GetCodestream().GetCodeBuffers();
    ForEachBlock([&](CodeBlockNode& node) { node.ReleaseBuffers(server); });
    gridCount_ = 0;
    PacketSizes.clear();
}

void Precinct::Unlist() {
    if (list_) list_->Remove(*this);
}

void PrecinctList::Append(Precinct& precinct) {
    precinct.list_ = this;
    precinct.previous_ = last_;
    (last_ ? last_->next_ : first_) = &precinct;
    last_ = &precinct;
}

void PrecinctList::Remove(Precinct& precinct) {
    (precinct.previous_ ? precinct.previous_->next_ : first_) = precinct.next_;
    (precinct.next_ ? precinct.next_->previous_ : last_) = precinct.previous_;
    precinct.list_ = nullptr;
    precinct.previous_ = precinct.next_ = nullptr;
}

Precinct* PrecinctRef::Open(Resolution& resolution, Point index, bool recount) {
    Codestream& codestream = resolution.GetTile().GetCodestream();
    const CodestreamOptions& options = codestream.GetOptions();
    if (precinct_) {
        if (codestream.IsDecoding() && recount && !precinct_->HasOpenBlocks()) {
            PrecinctServer::Unpark(*precinct_);
            if (options.Persistent || address_) precinct_->CountRegionBlocks();
        }
        return precinct_;
    }
    if (unloaded_ && !address_) return nullptr;

    Precinct& precinct = codestream.GetPrecincts().Allocate(resolution.GetSizeClassKey());
    precinct.Build(resolution, *this, index);
    precinct_ = &precinct;
    if (!address_ && (options.PrecinctIdentifiers || options.PrecinctDataNotFromPackets)) {
        address_ = ~resolution.GetPrecinctIdentifier(index);
    }
    const bool noPackets =
        resolution.GetTile().IsFinished() || (address_ && !options.PrecinctIdentifiers);
    if (noPackets && precinct.HasOpenBlocks()) precinct.MarkComplete();
    return precinct_;
}

void PrecinctRef::SetAddress(std::int64_t address) {
    address_ = address;
    if (precinct_) precinct_->MarkComplete();
}

void PrecinctRef::Park() {
    Codestream& codestream = precinct_->GetResolution().GetTile().GetCodestream();
    if (!address_ || codestream.GetOptions().PrecinctDataNotFromPackets) return Unload();
    if (!precinct_->IsListed()) codestream.GetPrecincts().Park(*precinct_);
}

void PrecinctRef::Unload() {
    if (!precinct_) return;
    precinct_->ResetBlocks();
    PrecinctServer::Recycle(*std::exchange(precinct_, nullptr));
    unloaded_ = true;
}

void PrecinctRef::Close() {
    Unload();
    *this = {};
}

}  // namespace j2k
