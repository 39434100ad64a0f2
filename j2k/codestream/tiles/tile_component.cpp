#include "j2k/codestream/tiles/tile_component.h"

#include <cmath>

#include "j2k/codestream/codestream.h"

namespace j2k {
namespace {

using namespace param;

constexpr int kMinBlockSide = 4;
constexpr int kMaxRoiShift = 37;

// The energy of each transformed component's contribution to R, G and B.
constexpr float kRctWeights[] = {3.0f, 0.6875f, 0.6875f};
constexpr float kIctWeights[] = {3.0f, 3.2584136f, 2.4755945f};

template <class T>
T Required(const std::optional<T>& value) {
    Require(value.has_value(), J2kStatus::InvalidParameters);
    return *value;
}

}  // namespace

void TileComponent::Build(Tile& tile, int index, bool withResolutions) {
    tile_ = &tile;
    index_ = index;
    const ParamObject& store = tile.GetCodestream().GetParams();
    qcd_ = &store.InForce<QcdParams>(tile.GetIndex(), index);
    rgn_ = &store.InForce<RgnParams>(tile.GetIndex(), index);
    const auto& cod = store.InForce<CodParams>(tile.GetIndex(), index);
    ReadCodingStyle(cod);
    if (!withResolutions) return;
    BuildResolutions(cod);
    CheckProfile();
}

void TileComponent::ReadCodingStyle(const CodParams& cod) {
    levels_ = Required(cod.GetInt(SPcod_DecompLevels));
    reversible_ = Required(cod.GetBool(Srev));
    const int transform = Required(cod.GetInt(SPcod_Wavelet));
    // A reader knows a reversible 5/3 and an irreversible 9/7 filter (Table A.20), and no other.
    Require(reversible_ == (transform == kReversible53), J2kStatus::InvalidParameters);
    kernel_ = &WaveletKernel::Get(transform, reversible_);
    blockSize_ = Required(cod.GetPair<Size>(SPcod_XYBlock));
    blockStyle_ = Required(cod.GetInt(SPcod_ACModes));

    const bool validBlocks = std::min(blockSize_.Height, blockSize_.Width) >= kMinBlockSide &&
                             blockSize_.Area() <= kMaxBlockArea &&
                             !(blockStyle_ & ~kAllBlockStyles);
    const bool validShift = rgn_->GetShift() >= 0 && rgn_->GetShift() <= kMaxRoiShift;
    Require(levels_ >= 0 && levels_ <= kMaxLevels && validBlocks && validShift,
            J2kStatus::InvalidParameters);
}

void TileComponent::BuildResolutions(const CodParams& cod) {
    const auto rectAt = [&](int reduction) {
        return tile_->GetRect().Reduce(GetInfo().Subsampling, reduction);
    };
    int count = 0;
    while (count <= levels_ && !rectAt(count).IsEmpty()) ++count;
    resolutions_ = std::vector<Resolution>(count);
    for (int reduction = 0; reduction < count; ++reduction) {
        const Grid precincts{tile_->GetAnchor(), cod.GetPrecinctSize(reduction)};
        resolutions_[reduction].Build(*this, reduction, rectAt(reduction), precincts);
    }
}

Quantisation TileComponent::GetQuantisation(const Resolution& resolution,
                                            Orientation orientation) const {
    const int level = resolution.GetSubbandLevel();
    const int band = static_cast<int>(orientation) + 3 * (levels_ - level);
    Quantisation result;
    // A reversible subband needs only the exponent (E-2), which a stream may give with a step.
    // Ours gives it alone.
    const bool fromStep =
        !reversible_ || (tile_->GetCodestream().IsDecoding() && !qcd_->GivesExponents());
    const float step = fromStep ? GetStep(band, level) : 0;
    const int exponent =
        fromStep ? std::max(-std::ilogb(step), 0) : Required(qcd_->GetInt(Sqcd_R, band));
    result.Step = reversible_ ? std::ldexp(1.0f, -GetInfo().BitDepth) : step;
    const int guardBits = Required(qcd_->GetInt(Sqcd_G));
    // Any other would be written as something else.
    Require(
        exponent >= 0 && exponent <= kMaxExponent && guardBits >= 0 && guardBits <= kMaxGuardBits,
        J2kStatus::InvalidParameters);
    result.Mb = guardBits + exponent - 1;
    result.Kmax = result.Mb + rgn_->GetShift();
    if (!tile_->GetCodestream().IsDecoding()) {
        result.EnergyWeight = GetEnergyWeight(level, orientation);
        result.RegionWeight = rgn_->GetFloat(Srgn_H).value_or(-1);
    }
    return result;
}

// Derived steps double with each level (equation E-5). Of too few given steps, the last repeats.
float TileComponent::GetStep(int band, int level) const {
    const bool derived = Required(qcd_->GetBool(Sqcd_D));
    std::optional<float> given = qcd_->GetFloat(Sqcd_S, derived ? 0 : band);
    if (!given) given = qcd_->GetFloat(Sqcd_S, qcd_->CountRecords(Sqcd_S) - 1);
    const float step = std::ldexp(std::abs(Required(given)), derived ? levels_ - level : 0);
    Require(std::isnormal(step), J2kStatus::InvalidParameters);
    return step;
}

float TileComponent::GetEnergyWeight(int level, Orientation orientation) const {
    const auto gain = [&](int high) {
        return kernel_->GetEnergyGain(
            high ? WaveletKernel::kSynthesisHigh : WaveletKernel::kSynthesisLow, level);
    };
    const Point high = HighPassAxes(orientation);
    const bool transformed = tile_->UsesColourTransform() && index_ < kColourComponents;
    return gain(high.X) * gain(high.Y) *
           (!transformed  ? 1
            : reversible_ ? kRctWeights[index_]
                          : kIctWeights[index_]);
}

// The restrictions of Table A.45.
void TileComponent::CheckProfile() {
    constexpr int kSmallSide = 128;
    constexpr int kRestrictedComponents = 4;
    Codestream& codestream = tile_->GetCodestream();
    const auto [height, width] = blockSize_;
    if (height != width || (width != 32 && width != 64) ||
        (blockStyle_ & (kBypass | kResetContexts | kVerticallyCausal))) {
        codestream.RuleOutProfile(kProfile0);
    }
    if (std::max(height, width) > 64 || tile_->GetAnchor() != Point{}) {
        codestream.RuleOutProfile(kProfile1);
    }

    const Size factors = GetInfo().Subsampling;
    for (const Resolution& resolution : resolutions_) {
        const Rect& rect = resolution.GetRect();
        if (std::max(rect.Height, rect.Width) <= kSmallSide &&
            resolution.GetPrecinctRange().Area() > 1) {
            codestream.RuleOutProfile(kProfile0);
        }
        if (resolution.GetLevel() == 0 && index_ < kRestrictedComponents &&
            (rect.Height > kSmallSide / factors.Height ||
             rect.Width > kSmallSide / factors.Width)) {
            codestream.RuleOutProfile(kProfile1);
        }
    }
}

const ImageComponent& TileComponent::GetInfo() const {
    return tile_->GetCodestream().GetImageComponent(index_);
}

int TileComponent::GetBitDepth(bool withGuardBits) const {
    const int guardBits = !reversible_ ? 8 : tile_->UsesColourTransform() ? 5 : 4;
    return GetInfo().BitDepth + (withGuardBits ? guardBits : 0);
}

int TileComponent::GetRoiLevels() const {
    return tile_->GetCodestream().IsDecoding() ? 0 : rgn_->GetInt(Srgn_V).value_or(0);
}

Rect TileComponent::GetDims() const {
    return tile_->GetCodestream().GetAppearance().MapRectToApparent(region_);
}

Size TileComponent::GetResolutionSize() const {
    const Size factors = GetInfo().Subsampling;
    return tile_->GetCodestream().GetAppearance().Turn(
        Size{factors.Height << discardedLevels_, factors.Width << discardedLevels_});
}

Resolution* TileComponent::FindResolution(int reduction) {
    return reduction < std::ssize(resolutions_) ? &resolutions_[reduction] : nullptr;
}

void TileComponent::SetRegion(const Rect& area, int discardedLevels) {
    const auto reach = [&](WaveletKernel::Filter filter) {
        return static_cast<int>(kernel_->GetImpulseResponse(filter).size()) - 1;
    };
    const FilterExtents extents{reach(WaveletKernel::kSynthesisLow),
                                reach(WaveletKernel::kSynthesisHigh)};
    discardedLevels_ = discardedLevels;
    region_ = area.Reduce(GetInfo().Subsampling, discardedLevels);

    Rect needed;
    for (int reduction = 0; Resolution* resolution = FindResolution(reduction); ++reduction) {
        resolution->SetRegion(reduction == discardedLevels ? region_ : needed, extents);
        const Rect& region = resolution->GetRegion();
        needed = region.IsEmpty() ? Rect{} : SplitRect(region, Orientation::LL, extents);
    }
}

void TileComponent::ReleasePrecincts() {
    for (Resolution& resolution : resolutions_) resolution.ReleasePrecinctSlots();
}

}  // namespace j2k
