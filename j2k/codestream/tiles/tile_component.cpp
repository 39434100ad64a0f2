/*
 * Resolves the coding parameters in force for one component of a tile, validates them, and lays
 * out its resolutions accordingly. A CodingStyle holds the resolved values; Build borrows the main
 * header's or makes its own, and the other methods read through that pointer, so Build has to come
 * first. SetRegion then walks from the highest resolution down, turning an area of the canvas into
 * the part needed of each. Unusable parameters fail at once, except that a missing subband step
 * waits until GetQuantisation asks for it.
 */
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
// Sums of squares over a column of the inverse colour transform: the second is 0.344136^2 +
// 1.772^2 = 3.2584.
constexpr float kIctWeights[] = {3.0f, 3.2584136f, 2.4755945f};

template <class T>
T Required(const std::optional<T>& value) {
    Require(value.has_value(), J2kStatus::InvalidParameters);
    return *value;
}

}  // namespace

// Rgn is set before the body runs because both the shift check and ReadBand read it. It points
// into the store, which therefore has to outlive the style.
CodingStyle::CodingStyle(const ParamObject& store, int tile, int component, int bitDepth,
                         bool decoding)
    : Rgn(&store.InForce<RgnParams>(tile, component)) {
    const auto& cod = store.InForce<CodParams>(tile, component);
    Levels = Required(cod.GetInt(SPcod_DecompLevels));
    Reversible = Required(cod.GetBool(Srev));
    const int transform = Required(cod.GetInt(SPcod_Wavelet));
    // A reader knows a reversible 5/3 and an irreversible 9/7 filter (Table A.20), and no other.
    Require(Reversible == (transform == kReversible53), J2kStatus::InvalidParameters);
    Kernel = &WaveletKernel::Get(transform, Reversible);
    BlockSize = Required(cod.GetPair<Size>(SPcod_XYBlock));
    BlockStyle = Required(cod.GetInt(SPcod_ACModes));

    const bool validBlocks = std::min(BlockSize.Height, BlockSize.Width) >= kMinBlockSide &&
                             BlockSize.Area() <= kMaxBlockArea && !(BlockStyle & ~kAllBlockStyles);
    const bool validShift = Rgn->GetShift() >= 0 && Rgn->GetShift() <= kMaxRoiShift;
    Require(Levels >= 0 && Levels <= kMaxLevels && validBlocks && validShift,
            J2kStatus::InvalidParameters);

    for (int reduction = 0; reduction <= Levels; ++reduction) {
        Precincts.push_back(cod.GetPrecinctSize(reduction));
    }
    const auto& qcd = store.InForce<QcdParams>(tile, component);
    // A reversible subband needs only the exponent (E-2), which a stream may give with a step.
    // Ours gives it alone.
    const bool fromSteps = !Reversible || (decoding && !qcd.GivesExponents());
    // Index 0 is the lowest subband and three more follow for each level, so five levels give 16
    // entries. An unusable one is stored as empty.
    for (int band = 0; band <= 3 * Levels; ++band) {
        Bands.push_back(ReadBand(qcd, band, bitDepth, fromSteps));
    }
}

// Derived steps double with each level (equation E-5). Of too few given steps, the last repeats.
std::optional<Quantisation> CodingStyle::ReadBand(const QcdParams& qcd, int band, int bitDepth,
                                                  bool fromStep) const {
    Quantisation result;
    std::optional<int> exponent;
    if (fromStep) {
        const auto derived = qcd.GetBool(Sqcd_D);
        if (!derived) return std::nullopt;
        std::optional<float> given = qcd.GetFloat(Sqcd_S, *derived ? 0 : band);
        if (!given) given = qcd.GetFloat(Sqcd_S, qcd.CountRecords(Sqcd_S) - 1);
        // The levels between the band's and the lowest, which has the step given.
        const int levelsAbove = std::max(band - 1, 0) / 3;
        // Bands 0 to 3 keep the given step. Band 7 lies (7 - 1) / 3 = 2 levels higher, so a
        // derived step of 0.01 becomes 0.04 there.
        result.Step = given ? std::ldexp(std::abs(*given), *derived ? levelsAbove : 0) : 0;
        // A step of 0.3 is 1.2 * 2^-2 and gives exponent 2; a step of 1 or more gives 0. Zero,
        // infinite and NaN steps fail isnormal, which leaves the exponent unset and the band
        // empty.
        if (std::isnormal(result.Step)) exponent = std::max(-std::ilogb(result.Step), 0);
    } else {
        exponent = qcd.GetInt(Sqcd_R, band);
    }
    // Reversible samples are integers, so the step is one unit of the nominal range, 1/256 at 8
    // bits, whatever step the stream gave.
    if (Reversible) result.Step = std::ldexp(1.0f, -bitDepth);
    const auto guardBits = qcd.GetInt(Sqcd_G);
    // Any other would be written as something else.
    const bool writable = exponent && guardBits && *exponent >= 0 && *exponent <= kMaxExponent &&
                          *guardBits >= 0 && *guardBits <= kMaxGuardBits;
    if (!writable) return std::nullopt;
    // Two guard bits and exponent 8 give Mb = 9; a region shift of 9 then raises Kmax to 18.
    result.Mb = *guardBits + *exponent - 1;
    result.Kmax = result.Mb + Rgn->GetShift();
    return result;
}

// tile_ and index_ are set first because GetInfo, called for the new style's bit depth, reads
// them. style_ has to follow before BuildResolutions, which takes the levels and precinct sizes
// from it.
void TileComponent::Build(Tile& tile, int index, bool withResolutions) {
    tile_ = &tile;
    index_ = index;
    Codestream& codestream = tile.GetCodestream();
    if (codestream.GetParams().RepeatsMainHeader(tile.GetIndex(), index)) {
        style_ = &codestream.GetMainCodingStyle(index);
    } else {
        ownStyle_ =
            std::make_unique<const CodingStyle>(codestream.GetParams(), tile.GetIndex(), index,
                                                GetInfo().BitDepth, codestream.IsDecoding());
        style_ = ownStyle_.get();
    }
    if (!withResolutions) return;
    BuildResolutions();
    CheckProfile();
}

void TileComponent::BuildResolutions() {
    const auto rectAt = [&](int reduction) {
        return tile_->GetRect().Reduce(GetInfo().Subsampling, reduction);
    };
    int count = 0;
    while (count <= GetLevels() && !rectAt(count).IsEmpty()) ++count;
    // Counting stops at the first empty reduction, so there may be fewer than Levels + 1. The
    // vector gets its full size at once, as FindResolution hands out pointers to its elements.
    resolutions_ = std::vector<Resolution>(count);
    for (int reduction = 0; reduction < count; ++reduction) {
        const Grid precincts{tile_->GetAnchor(), style_->Precincts[reduction]};
        resolutions_[reduction].Build(*this, reduction, rectAt(reduction), precincts);
    }
}

// The index mirrors the order in which CodingStyle fills Bands: with five levels, orientation 1 is
// entry 1 at level 5 and entry 1 + 3 * 4 = 13 at level 1. The weights are filled in for encoding
// alone.
Quantisation TileComponent::GetQuantisation(const Resolution& resolution,
                                            Orientation orientation) const {
    const int level = resolution.GetSubbandLevel();
    Quantisation result =
        Required(style_->Bands[static_cast<int>(orientation) + 3 * (GetLevels() - level)]);
    if (!tile_->GetCodestream().IsDecoding()) {
        result.EnergyWeight = GetEnergyWeight(level, orientation);
        result.RegionWeight = style_->Rgn->GetFloat(Srgn_H).value_or(-1);
    }
    return result;
}

// Synthesis is separable, so the energy gain is the product of one gain per axis, times the colour
// weight if the component is transformed.
float TileComponent::GetEnergyWeight(int level, Orientation orientation) const {
    const auto gain = [&](int high) {
        return GetKernel().GetEnergyGain(
            high ? WaveletKernel::kSynthesisHigh : WaveletKernel::kSynthesisLow, level);
    };
    const Point high = HighPassAxes(orientation);
    const bool transformed = tile_->UsesColourTransform() && index_ < kColourComponents;
    return gain(high.X) * gain(high.Y) *
           (!transformed     ? 1
            : IsReversible() ? kRctWeights[index_]
                             : kIctWeights[index_]);
}

// The restrictions of Table A.45.
void TileComponent::CheckProfile() {
    constexpr int kSmallSide = 128;
    constexpr int kRestrictedComponents = 4;
    Codestream& codestream = tile_->GetCodestream();
    const auto [height, width] = GetBlockSize();
    if (height != width || (width != 32 && width != 64) ||
        (GetBlockStyle() & (kBypass | kResetContexts | kVerticallyCausal))) {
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
        // The limit is 128 canvas units, so with a subsampling of 2 a side may have 64 samples.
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

// An 8-bit component takes 13 bits with reversible coding and a colour transform, 12 without the
// transform, and 16 when irreversible.
int TileComponent::GetBitDepth(bool withGuardBits) const {
    const int guardBits = !IsReversible() ? 8 : tile_->UsesColourTransform() ? 5 : 4;
    return GetInfo().BitDepth + (withGuardBits ? guardBits : 0);
}

int TileComponent::GetRoiLevels() const {
    return tile_->GetCodestream().IsDecoding() ? 0 : style_->Rgn->GetInt(Srgn_V).value_or(0);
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

// Resolutions above the discarded count get an empty region, the one at it gets region_, and those
// below get the LL part that synthesis of the one above needs. region_ is set even without
// resolutions, since GetDims reads it.
void TileComponent::SetRegion(const Rect& area, int discardedLevels) {
    discardedLevels_ = discardedLevels;
    region_ = area.Reduce(GetInfo().Subsampling, discardedLevels);
    if (resolutions_.empty()) return;

    const auto reach = [&](WaveletKernel::Filter filter) {
        // A response is held from its centre outwards, so its reach is its size less one: for the
        // 9/7 filter, 3 samples low and 4 high.
        return static_cast<int>(GetKernel().GetImpulseResponse(filter).size()) - 1;
    };
    const FilterExtents extents{reach(WaveletKernel::kSynthesisLow),
                                reach(WaveletKernel::kSynthesisHigh)};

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
