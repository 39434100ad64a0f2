// A precinct: the code-blocks whose data travels together in packets (B.6).
//
// A resolution has a slot for each of its precincts, which holds an object only while that is
// needed. The objects belong to the codestream's PrecinctServer.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "j2k/codestream/packets/code_block_node.h"
#include "j2k/codestream/packets/tag_tree.h"

namespace j2k {

class Codestream;
class PrecinctList;
class PrecinctRef;
class PrecinctSizeClass;
class Resolution;
class Subband;

// The code-blocks that one subband has in a precinct.
struct BlockGrid {
    Rect Blocks;
    TagTree Tree;

    std::span<TagNode> Leaves() const { return Tree.first(Blocks.Area()); }
};

// What only the encoder keeps of a precinct: a record for each leaf, and the tags of the trees as
// they were after the last layer that rate allocation has settled.
struct PrecinctEncoding {
    struct Tags {
        Tag Inclusion;
        Tag ZeroPlanes;
    };

    std::vector<EncodedBlock> Blocks;
    std::vector<Tags> Committed;
    bool HasZeroPlanes = false;  // The trees hold the missing bit-planes of the blocks.
};

class Precinct {
public:
    Precinct(PrecinctSizeClass& sizeClass, int nodeCount);

    // Makes this the precinct at `index` of the resolution's partition.
    void Build(Resolution& resolution, PrecinctRef& slot, Point index);

    Resolution& GetResolution() const { return *resolution_; }
    PrecinctRef& GetSlot() const { return *slot_; }
    PrecinctSizeClass& GetSizeClass() const { return sizeClass_; }
    const Rect& GetArea() const { return area_; }
    std::span<const BlockGrid> GetGrids() const { return std::span(grids_).first(gridCount_); }
    TagNode& GetLeaf(const Subband& band, Point block) const;
    int GetBlockStyle() const { return blockStyle_; }

    // The decoder's record of a block that a packet has included, or null.
    CodeBlockNode* FindBlock(const TagNode& leaf) const;
    // The sample pipeline is done with the block: its data need not be kept.
    void ReleaseBlock(TagNode& leaf);

    // The encoder's record of a block.
    EncodedBlock& GetEncodedBlock(const TagNode& leaf) { return encoding_->Blocks[leaf.Record]; }
    // In the order of packet headers, each leaf with its block's record.
    template <class Visit>
    void ForEachEncodedLeaf(Visit visit) {
        EncodedBlock* block = encoding_->Blocks.data();
        for (const BlockGrid& grid : GetGrids()) {
            for (TagNode& leaf : grid.Leaves()) visit(leaf, *block++);
        }
    }
    std::span<EncodedBlock> GetEncodedBlocks() { return encoding_->Blocks; }

    // The encoder's headers, before the first layer; and around the simulation of each further
    // one, which starts again from the state that the last one left.
    void ResetHeaders();
    void SaveHeaders();
    void RestoreHeaders();

    // Packets read or written.
    int GetLayerCount() const { return layerCount_; }
    void CountPacket() { ++layerCount_; }

    // Reads the precinct's next packet. False if the tile-part at hand does not have it.
    bool ReadPacket();

    // No further packet will be read.
    bool IsComplete() const { return complete_; }
    void MarkComplete();

    // The blocks that the sample pipeline has yet to close.
    bool HasOpenBlocks() const { return openBlocks_ > 0; }
    void CountRegionBlocks();
    void CountClosedBlock() { --openBlocks_; }

    // The sample pipeline is done with the precinct, which may leave its slot.
    void Release();
    void ResetBlocks();

    bool IsListed() const { return list_ != nullptr; }
    void Unlist();

    bool Resync = false;                    // A packet was lost, so the later ones mean nothing.
    std::vector<std::int64_t> PacketSizes;  // For each layer, as last simulated.

private:
    friend class PrecinctList;

    Codestream& GetCodestream() const;
    void AddEncodedBlocks();
    void MarkUnwantedBlocks();

    PrecinctSizeClass& sizeClass_;
    std::vector<TagNode> nodes_;
    std::unique_ptr<PrecinctEncoding> encoding_;
    Resolution* resolution_ = nullptr;
    PrecinctRef* slot_ = nullptr;
    Rect area_;
    std::array<BlockGrid, 3> grids_;
    int gridCount_ = 0;
    int layerCount_ = 0;
    int openBlocks_ = 0;
    bool complete_ = false;
    std::uint8_t blockStyle_ = 0;

    PrecinctList* list_ = nullptr;
    Precinct* previous_ = nullptr;
    Precinct* next_ = nullptr;
};

// A queue of precincts, linked through the precincts themselves: each is on one list at most.
class PrecinctList {
public:
    PrecinctList() = default;
    PrecinctList(const PrecinctList&) = delete;

    Precinct* GetFirst() const { return first_; }
    static Precinct* GetNext(const Precinct& precinct) { return precinct.next_; }

    void Append(Precinct& precinct);
    void Remove(Precinct& precinct);

private:
    Precinct* first_ = nullptr;
    Precinct* last_ = nullptr;
};

class PrecinctRef {
public:
    Precinct* GetPrecinct() const { return precinct_; }

    // Where the precinct's packets start in the codestream, or the complement of its identifier.
    std::optional<std::int64_t> GetAddress() const { return address_; }
    // All packets of the precinct count as seen from now on.
    void SetAddress(std::int64_t address);

    bool HasData() const { return precinct_ ? precinct_->IsComplete() : address_.has_value(); }

    // The precinct, built if need be; null once it has been released for good. `recount` reopens
    // the blocks of a precinct that a persistent codestream has kept.
    Precinct* Open(Resolution& resolution, Point index, bool recount = false);

    // Keeps the precinct for as long as memory allows, if it could be loaded again.
    void Park();
    void Unload();
    // Back to never opened.
    void Close();

private:
    Precinct* precinct_ = nullptr;
    std::optional<std::int64_t> address_;
    bool unloaded_ = false;
};

// The slots of a resolution's precincts, by their row-major index. A few bytes can claim millions
// of precincts, so a slot takes room only once a packet or a code-block has opened it. Packets and
// blocks reach the precincts of a resolution row by row, so a slot is nearly always opened after
// all those before it, and each search starts from where the last one ended.
class PrecinctSlots {
public:
    PrecinctSlots() = default;
    PrecinctSlots(const PrecinctSlots&) = delete;

    // Null if the slot has not been opened.
    PrecinctRef* Find(int index);
    PrecinctRef& Open(int index);
    // The first slot from `index` on that has been opened.
    std::optional<int> FindFrom(int index);

    // In the order of their indices.
    template <class Visit>
    void ForEach(Visit visit) {
        for (const Entry& entry : entries_) visit(*entry.Slot);
    }
    void Clear();

private:
    struct Entry {
        int Index;
        PrecinctRef* Slot;
    };

    // Where the first entry from `index` on is, or would be.
    std::size_t Seek(int index);
    PrecinctRef& AddSlot();

    std::vector<Entry> entries_;  // By index.
    std::size_t last_ = 0;
    // The slots stay where they are, as their precincts point to them. Each store has room for
    // twice as many as the one before.
    std::vector<std::unique_ptr<PrecinctRef[]>> stores_;
    int storeSize_ = 0;
    int storeUsed_ = 0;
};

}  // namespace j2k
