// One component of one tile, with its coding parameters and its resolutions.
#pragma once

#include <memory>
#include <optional>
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

// What the parameters in force say of one component of a tile. The tile-components that have the
// main header's values share its style (Codestream::GetMainCodingStyle), which is read once.
struct CodingStyle {
    // Parameters outside ISO/IEC 15444-1 fail as invalid.
    CodingStyle(const ParamObject& store, int tile, int component, int bitDepth, bool decoding);

    const RgnParams* Rgn = nullptr;
    int Levels = 0;
    bool Reversible = false;
    const WaveletKernel* Kernel = nullptr;
    Size BlockSize;
    int BlockStyle = 0;
    std::vector<Size> Precincts;  // From the highest resolution down.
    // Of each subband, from the lowest resolution up; none where the parameters give none.
    std::vector<std::optional<Quantisation>> Bands;

private:
    std::optional<Quantisation> ReadBand(const QcdParams& qcd, int band, int bitDepth,
                                         bool fromStep) const;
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
    bool IsReversible() const { return style_->Reversible; }
    const WaveletKernel& GetKernel() const { return *style_->Kernel; }
    int GetLevels() const { return style_->Levels; }
    Size GetBlockSize() const { return style_->BlockSize; }
    int GetBlockStyle() const { return style_->BlockStyle; }
    int GetRoiLevels() const;
    Quantisation GetQuantisation(const Resolution& resolution, Orientation orientation) const;

    // As the sample pipeline sees them.

    int GetNumResolutions() const { return std::max(GetLevels() - discardedLevels_ + 1, 0); }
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
    void BuildResolutions();
    float GetEnergyWeight(int level, Orientation orientation) const;
    void CheckProfile();

    Tile* tile_ = nullptr;
    const CodingStyle* style_ = nullptr;
    std::unique_ptr<const CodingStyle> ownStyle_;
    int index_ = 0;
    int discardedLevels_ = 0;
    Rect region_;
    std::vector<Resolution> resolutions_;
};

}  // namespace j2k
