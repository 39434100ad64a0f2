/*
 * Builds precincts when they are opened, takes them through their packets and gives their memory
 * back. A PrecinctRef outlives the precinct that it points to: it remembers an address and whether
 * the precinct was unloaded, which decide if it can be opened again. Completion and the count of
 * open blocks together lead to Release, which may park the precinct or unload it through its ref.
 * PrecinctSlots finds the refs by index, in a sorted table that holds entries just for the indices
 * opened.
 */
#include "j2k/codestream/packets/precinct.h"

#include <algorithm>
#include <utility>

#include "j2k/codestream/codestream.h"
#include "j2k/codestream/packets/packet.h"

namespace j2k {

// With the capacity reserved, Build can fill in up to nodeCount nodes without allocating.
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
    blockStyle_ = static_cast<std::uint8_t>(resolution.GetTileComponent().GetBlockStyle());

    const std::span bands = resolution.GetSubbands();
    std::int64_t nodeCount = 0;
    for (const Subband& band : bands) {
        grids_[band.GetPlace()].Blocks = band.GetBlocksIn(area_);
        nodeCount += CountTagTreeNodes(grids_[band.GetPlace()].Blocks.GetSize());
    }
    // The trees of all bands lie in this one array and point into it, so it gets its full size
    // before the first is built and must not grow afterwards.
    nodes_.assign(nodeCount, {});

    std::span memory(nodes_);
    for (const Subband& band : bands) {
        BlockGrid& grid = grids_[band.GetPlace()];
        grid.Tree = BuildTagTree(memory, grid.Blocks.GetSize());
    }
    gridCount_ = static_cast<int>(bands.size());
    const Codestream& codestream = GetCodestream();
    if (!codestream.IsDecoding()) {
        AddEncodedBlocks();
    } else if (!codestream.GetOptions().Persistent) {
        MarkUnwantedBlocks();
    }
    CountRegionBlocks();
}

void Precinct::AddEncodedBlocks() {
    std::uint32_t count = 0;
    for (const BlockGrid& grid : GetGrids()) {
        // Numbers run on from band to band: after a band of 6 blocks, the next starts at 6. An
        // encoder's record is an index into encoding_->Blocks, a decoder's one into the
        // codestream's block nodes.
        for (TagNode& leaf : grid.Leaves()) leaf.Record = count++;
    }
    if (!encoding_) encoding_ = std::make_unique<PrecinctEncoding>();
    encoding_->Blocks.assign(count, {});
    encoding_->Committed.assign(nodes_.size(), {});
    encoding_->HasZeroPlanes = false;
}

void Precinct::MarkUnwantedBlocks() {
    for (const Subband& band : resolution_->GetSubbands()) {
        const BlockGrid& grid = grids_[band.GetPlace()];
        for (int i = 0; i < grid.Blocks.Area(); ++i) {
            if (!band.IsBlockWanted(grid.Blocks.PointAt(i))) {
                grid.Leaves()[i].Record = TagNode::kUnwanted;
            }
        }
    }
}

void Precinct::CountRegionBlocks() {
    openBlocks_ = 0;
    for (const Subband& band : resolution_->GetSubbands()) {
        openBlocks_ += band.CountWantedBlocks(grids_[band.GetPlace()].Blocks);
    }
}

TagNode& Precinct::GetLeaf(const Subband& band, Point block) const {
    const BlockGrid& grid = grids_[band.GetPlace()];
    return grid.Tree[grid.Blocks.IndexOf(block)];
}

// For decoding, where records index the codestream's nodes. Null if the block has no record.
CodeBlockNode* Precinct::FindBlock(const TagNode& leaf) const {
    return leaf.HasRecord() ? &GetCodestream().GetBlockNodes()[leaf.Record] : nullptr;
}

void Precinct::ReleaseBlock(TagNode& leaf) {
    if (!leaf.HasRecord()) {
        leaf.Record = TagNode::kUnwanted;
        return;
    }
    Codestream& codestream = GetCodestream();
    // The record itself is kept, as headers of later packets may still need what it says.
    codestream.GetBlockNodes()[leaf.Record].ReleaseBuffers(codestream.GetCodeBuffers());
}

// The missing bit-planes are the same in every simulation of the first layer.
void Precinct::ResetHeaders() {
    // True just for the first reset after AddEncodedBlocks. Blocks without passes do not lower the
    // tags; leaves of 3 and 5 missing planes leave 3 in their parent.
    if (!std::exchange(encoding_->HasZeroPlanes, true)) {
        for (TagNode& node : nodes_) node.ZeroPlanes = {Tag::kNever};
        ForEachEncodedLeaf([](TagNode& leaf, const EncodedBlock& block) {
            if (block.PassesHeld > 0) LowerTag(leaf, &TagNode::ZeroPlanes, block.MissingMsbs);
        });
    }
    for (TagNode& node : nodes_) {
        node.Inclusion = {Tag::kNever};
        // Inclusion depends on the threshold and is started afresh, while the zero planes keep
        // their values and lose only the record of what has been coded.
        node.ZeroPlanes.State = 0;
    }
    for (EncodedBlock& block : GetEncodedBlocks()) {
        block.Header = {};
        block.BytesSent = 0;
    }
}

// Committed has one entry per node, in the same order. Records and parent links do not change
// between simulations and are left out.
void Precinct::SaveHeaders() {
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        encoding_->Committed[i] = {nodes_[i].Inclusion, nodes_[i].ZeroPlanes};
    }
    for (EncodedBlock& block : GetEncodedBlocks()) {
        block.Committed = {block.Header, block.BytesSent};
    }
}

void Precinct::RestoreHeaders() {
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const auto [inclusion, zeroPlanes] = encoding_->Committed[i];
        nodes_[i].Inclusion = inclusion;
        nodes_[i].ZeroPlanes = zeroPlanes;
    }
    for (EncodedBlock& block : GetEncodedBlocks()) {
        block.Header = block.Committed.Header;
        block.BytesSent = block.Committed.BytesSent;
    }
}

bool Precinct::ReadPacket() {
    // The layer count stays as it is, so the same packet is due when the next tile-part comes.
    if (!Packet(*this).Read()) return false;
    CountPacket();
    if (layerCount_ == resolution_->GetTile().GetLayers()) MarkComplete();
    return true;
}

// Takes effect once. With blocks still open, the precinct stays loaded.
void Precinct::MarkComplete() {
    if (!std::exchange(complete_, true) && !HasOpenBlocks()) Release();
}

void Precinct::Release() {
    openBlocks_ = 0;
    // While packets are to come, their headers cannot be parsed without what the earlier ones said.
    if (complete_ && (slot_->GetAddress() || !GetCodestream().GetOptions().Persistent)) {
        // This may unload the precinct and recycle it, so neither this method nor its callers may
        // touch members afterwards.
        slot_->Park();
    }
}

void Precinct::ResetBlocks() {
    Codestream& codestream = GetCodestream();
    CodeBufferServer& buffers = codestream.GetCodeBuffers();
    if (encoding_) {
        for (EncodedBlock& block : encoding_->Blocks) block.ReleaseBuffers(buffers);
    } else {
        CodeBlockNodeServer& nodes = codestream.GetBlockNodes();
        for (const BlockGrid& grid : GetGrids()) {
            for (TagNode& leaf : grid.Leaves()) {
                if (!leaf.HasRecord()) continue;
                // Buffers go first, while the node still belongs to this block. Clearing the
                // record then keeps the node from being put back twice.
                nodes[leaf.Record].ReleaseBuffers(buffers);
                nodes.Put(std::exchange(leaf.Record, TagNode::kNoRecord));
            }
        }
    }
    gridCount_ = 0;
    PacketSizes.clear();
}

void Precinct::Unlist() {
    if (list_) list_->Remove(*this);
}

// The precinct must be in no list. Its next_ is not written here and has to be null already, as
// Remove leaves it.
void PrecinctList::Append(Precinct& precinct) {
    precinct.list_ = this;
    precinct.previous_ = last_;
    (last_ ? last_->next_ : first_) = &precinct;
    last_ = &precinct;
}

// The precinct must be in this very list. With both links null it counts as the sole member, and
// first_ and last_ become null.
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
        // A precinct whose blocks were all dealt with is wanted again: it leaves the parked ones,
        // and its blocks are counted anew if their data can still be had.
        if (codestream.IsDecoding() && recount && !precinct_->HasOpenBlocks()) {
            PrecinctServer::Unpark(*precinct_);
            if (options.Persistent || address_) precinct_->CountRegionBlocks();
        }
        return precinct_;
    }
    // What was unloaded without an address cannot be brought back.
    if (unloaded_ && !address_) return nullptr;

    Precinct& precinct = codestream.GetPrecincts().Allocate(resolution.CountPrecinctNodes(index));
    precinct.Build(resolution, *this, index);
    precinct_ = &precinct;
    if (!address_ && (options.PrecinctIdentifiers || options.PrecinctDataNotFromPackets)) {
        // An address of 0 means none. The complement turns identifier 0 into -1, which counts as
        // one.
        address_ = ~resolution.GetPrecinctIdentifier(index);
    }
    const bool noPackets =
        resolution.GetTile().IsFinished() || (address_ && !options.PrecinctIdentifiers);
    // Without open blocks, MarkComplete would release the precinct at once, and that can clear
    // precinct_ before it is returned.
    if (noPackets && precinct.HasOpenBlocks()) precinct.MarkComplete();
    return precinct_;
}

void PrecinctRef::SetAddress(std::int64_t address) {
    address_ = address;
    if (precinct_) precinct_->MarkComplete();
}

void PrecinctRef::Park() {
    Codestream& codestream = precinct_->GetResolution().GetTile().GetCodestream();
    // Parking keeps the contents for a later Open, which makes sense just for a precinct that has
    // an address and gets its data from packets.
    if (!address_ || codestream.GetOptions().PrecinctDataNotFromPackets) return Unload();
    // Listing it twice would break the links.
    if (!precinct_->IsListed()) codestream.GetPrecincts().Park(*precinct_);
}

void PrecinctRef::Unload() {
    if (!precinct_) return;
    precinct_->ResetBlocks();
    // The blocks have gone back by now, and the ref is cleared before the precinct can be reused.
    PrecinctServer::Recycle(*std::exchange(precinct_, nullptr));
    unloaded_ = true;
}

// Also forgets the address and the unloading, so that the ref can be opened like a new one.
void PrecinctRef::Close() {
    Unload();
    *this = {};
}

// Returns the place of the first entry not below index, or the size. The last place, the one after
// it and the end are tried before a binary search. With entries 2, 5, 9 and last_ at 5, seeking 9
// succeeds on the second try.
std::size_t PrecinctSlots::Seek(int index) {
    const std::size_t size = entries_.size();
    const auto isFirstFrom = [&](std::size_t at) {
        return at <= size && (at == size || entries_[at].Index >= index) &&
               (at == 0 || entries_[at - 1].Index < index);
    };
    for (const std::size_t at : {last_, last_ + 1, size}) {
        if (isFirstFrom(at)) return last_ = at;
    }
    return last_ = std::ranges::lower_bound(entries_, index, {}, &Entry::Index) - entries_.begin();
}

PrecinctRef* PrecinctSlots::Find(int index) {
    const std::size_t at = Seek(index);
    return at < entries_.size() && entries_[at].Index == index ? entries_[at].Slot : nullptr;
}

PrecinctRef& PrecinctSlots::Open(int index) {
    const std::size_t at = Seek(index);
    if (at == entries_.size() || entries_[at].Index != index) {
        // Inserting at the place that Seek found keeps the table sorted. Entries may move, but the
        // slots they point to do not.
        entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), {index, &AddSlot()});
    }
    return *entries_[at].Slot;
}

// Stores double in size and are not reallocated, because precincts and entries hold pointers to
// their slots. Sizes run 1, 2, 4, so the fourth slot opens the third store.
PrecinctRef& PrecinctSlots::AddSlot() {
    if (storeUsed_ == storeSize_) {
        storeSize_ = std::max(2 * storeSize_, 1);
        stores_.push_back(std::make_unique<PrecinctRef[]>(storeSize_));
        storeUsed_ = 0;
    }
    return stores_.back()[storeUsed_++];
}

std::optional<int> PrecinctSlots::FindFrom(int index) {
    const std::size_t at = Seek(index);
    return at < entries_.size() ? std::optional(entries_[at].Index) : std::nullopt;
}

void PrecinctSlots::Clear() {
    // Closing hands precincts and buffers back to their servers, so it must come before the slots
    // are destroyed.
    ForEach([](PrecinctRef& slot) { slot.Close(); });
    entries_.clear();
    last_ = 0;
    stores_.clear();
    storeSize_ = storeUsed_ = 0;
}

}  // namespace j2k
