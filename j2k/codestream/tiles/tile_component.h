// One component of one tile, with its coding parameters and its resolutions.
#pragma once

#include <span>
#include <vector>

#include "j2k/codestream/params/qcd_params.h"
#include "j2k/codestream/params/rgn_params.h"
#include "j2k/codestream/tiles/resolution.h"
#include "j2k/codestream/wavelet_kernel.h"

namespace j2k {

// What SIZ says of a component.
struct ImageComponent {
    int BitDepth = 0;
    bool Signed = false;
    Size Subsampling;
};

// Its resolutions point back at it, so once built it stays where it is.
class TileComponent {
public:
    // Parameters outside ISO/IEC 15444-1 fail as invalid. A tile that the codestream does not
    // have needs no resolutions, as nothing will be read into them.
    void Build(Tile& tile, int index, bool withResolutions = true);

    Tile& GetTile() const { return *tile_; }
    int GetIndex() const { return index_; }
    const ImageComponent& GetInfo() const;
    bool GetSigned() const { return GetInfo().Signed; }
    // With guard bits: the headroom that the sample pipeline's rows need.
    int GetBitDepth(bool withGuardBits = false) const;
    bool IsReversible() const { return reversible_; }
    const WaveletKernel& GetKernel() const { return *kernel_; }
    int GetLevels() const { return levels_; }
    Size GetBlockSize() const { return blockSize_; }
    int GetBlockStyle() const { return blockStyle_; }
    int GetRoiLevels() const;
    Quantisation GetQuantisation(const Resolution& resolution, Orientation orientation) const;

    // As the sample pipeline sees them.

    int GetNumResolutions() const { return std::max(levels_ - discardedLevels_ + 1, 0); }
    // Null if the component has no samples there.
    Resolution* GetTopResolution() { return FindResolution(discardedLevels_); }
    Rect GetDims() const;
    // The distance between its samples on the canvas.
    Size GetResolutionSize() const;

    // From the highest down. Those without samples have no packets either, and are left out.
    std::span<Resolution> GetResolutions() { return resolutions_; }
    Resolution* FindResolution(int reduction);

    // Works out which code-blocks an area of the canvas needs.
    void SetRegion(const Rect& area, int discardedLevels);
    void ReleasePrecincts();

private:
    void ReadCodingStyle(const CodParams& cod);
    void BuildResolutions(const CodParams& cod);
    float GetStep(int band, int level) const;
    float GetEnergyWeight(int level, Orientation orientation) const;
    void CheckProfile();

    Tile* tile_ = nullptr;
    const QcdParams* qcd_ = nullptr;
    const RgnParams* rgn_ = nullptr;
    const WaveletKernel* kernel_ = nullptr;
    int index_ = 0;
    int levels_ = 0;
    int discardedLevels_ = 0;
    bool reversible_ = false;
    Size blockSize_;
    int blockStyle_ = 0;
    Rect region_;
    std::vector<Resolution> resolutions_;
};

}  // namespace j2k
