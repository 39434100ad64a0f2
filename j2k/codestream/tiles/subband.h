// One subband of a resolution, and the door through which the sample pipeline reaches its
// code-blocks. Rectangles and block indices are apparent ones, unless they are called real.
#pragma once

#include <optional>

#include "j2k/codestream/packets/code_block_buffer.h"

namespace j2k {

class Codestream;
class PrecinctRef;
class Resolution;

struct Quantisation {
    int Mb = 0;               // Magnitude bit-planes (equation E-2).
    int Kmax = 0;             // Mb plus the shift of the region of interest.
    float Step = 0;           // Relative to the nominal range.
    float EnergyWeight = 1;   // Of a unit error in the band, in the image.
    float RegionWeight = -1;  // Negative if none is given.
};

class Subband {
public:
    struct BlockSizes {
        Size Nominal;
        Size First;  // The first valid block, clipped.
    };

    Subband() = default;
    Subband(Resolution& resolution, Orientation orientation, Size blockSize,
            const Quantisation& quantisation);

    Codestream& GetCodestream() const;
    Orientation GetOrientation() const;
    bool IsReversible() const;
    int GetMb() const { return quantisation_.Mb; }
    int GetKmax() const { return quantisation_.Kmax; }
    float GetStepSize() const { return IsReversible() ? 0 : quantisation_.Step; }
    // The squared error in the image that an error of 2^Kmax steps in the band causes.
    float GetKmaxScale() const;
    std::optional<float> GetSquaredWeight() const;

    Rect GetDims() const;
    Rect GetValidBlocks() const;
    BlockSizes GetBlockSize() const;

    // Lends out the codestream's one block record, which must come back before the next is opened.
    // A decoder first reads packets until the block has all its data. Null for a block that is not
    // wanted, or no longer.
    CodeBlockBuffer* OpenBlock(Point index);
    void CloseBlock(CodeBlockBuffer& block);
    // The first block of a row, from `index` on and before column `end`, that may have data. Once
    // a decoder's tile has no packets left, the blocks of a precinct that none reached have none.
    int FindBlockWithData(Point index, int end) const;

    // For the resolution and its precincts, in real coordinates.

    // The band's place among those of its resolution.
    int GetPlace() const { return std::max(static_cast<int>(orientation_) - 1, 0); }
    // The blocks in an area of the resolution.
    Rect GetBlocksIn(const Rect& area) const { return CellRange(blockGrid_, ToBand(area)); }
    bool IsBlockWanted(Point block) const { return validBlocks_.Contains(block); }
    int CountWantedBlocks(const Rect& blocks) const;
    // Restricts the band to what an area of the resolution needs, and returns the area whose
    // precincts hold that.
    Rect SetRegion(const Rect& area, FilterExtents extents);

private:
    Rect ToBand(const Rect& area, FilterExtents extents = {}) const;
    Point PrecinctOf(Point block) const {
        return {block.Y >> precinctShift_.Y, block.X >> precinctShift_.X};
    }
    // The precinct's slot, or null if it has no data. A decoder reads packets until one reaches
    // the precinct, if any does.
    PrecinctRef* FindReachedSlot(Point precinct) const;
    void Describe(CodeBlockBuffer& block, Point index) const;

    Resolution* resolution_ = nullptr;
    Orientation orientation_ = Orientation::LL;
    Quantisation quantisation_;
    Rect rect_;
    Rect region_;
    Grid blockGrid_;
    Rect validBlocks_;
    Point precinctShift_;  // From the index of a block to that of its precinct.
};

}  // namespace j2k
