// The image as the sample pipeline sees it: restricted, reduced, transposed and mirrored.
#include <cmath>

#include "j2k/codestream/codestream.h"

namespace j2k {

// Keeps the restrictions on components, levels and region, then answers geometry queries under
// them and the current appearance. Stored rectangles stay on the real canvas. Answers are divided
// by a component's spacing there and only then turned and mirrored, while incoming points and
// regions go the opposite way, so spacing must be applied on the real side. Components must be
// filled in before restrictions are applied, because the component range is checked against them.
void Codestream::ApplyInputRestrictions(const InputRestrictions& restrictions) {
    // Beyond this, the distance between samples would not fit an int.
    constexpr int kMaxDiscardedLevels = 22;
    const int available = static_cast<int>(components_.size()) - restrictions.FirstComponent;
    Require(restrictions.FirstComponent >= 0 && available > 0 && restrictions.DiscardLevels >= 0 &&
                restrictions.DiscardLevels <= kMaxDiscardedLevels,
            J2kStatus::InvalidParameters);
    restrictions_ = restrictions;
    // Zero or less selects all that remain, and a larger request is cut: with 4 components,
    // starting at 1 and asking for 5 gives 3.
    restrictions_.Components =
        restrictions.Components < 1 ? available : std::min(restrictions.Components, available);
    // A region chooses what a decoder reads. An encoder codes every tile, and each of them whole.
    restrictions_.Region =
        decoding_ ? image_.Intersect(restrictions.Region.value_or(image_)) : image_;
}

const ImageComponent& Codestream::Apparent(int component) const {
    return components_[restrictions_.FirstComponent + component];
}

// The distance on the real canvas between the samples of a component, or of the reduced canvas.
Size Codestream::GetSpacing(int component) const {
    // A negative index has no sampling factors, so only the discarded levels count: 2 levels give
    // 4, or 8 for a component subsampled by 2.
    const Size factors = component < 0 ? Size{1, 1} : Apparent(component).Subsampling;
    return {factors.Height << restrictions_.DiscardLevels,
            factors.Width << restrictions_.DiscardLevels};
}

Size Codestream::GetSubsampling(int component) const {
    return appearance_.Turn(GetSpacing(component));
}

Point Codestream::GetRegistration(int component) const {
    const auto offset = [&](int factor, int field) {
        const auto fraction = params_.FindClass<CrgParams>()->GetFloat(
            param::SRG_O, restrictions_.FirstComponent + component, field);
        // Adding a half before the floor rounds to the nearest sample: 4 * 0.375 = 1.5 becomes 2.
        // An absent offset counts as 0.
        return static_cast<int>(std::floor(factor * fraction.value_or(0) + 0.5f));
    };
    const Size spacing = GetSpacing(component);
    return appearance_.MapPointToApparent({offset(spacing.Height, 0), offset(spacing.Width, 1)});
}

Rect Codestream::GetComponentDims(int component) const {
    const bool whole = component < 0 && component != kReducedCanvas;
    return appearance_.MapRectToApparent(
        restrictions_.Region->Reduce(whole ? Size{1, 1} : GetSpacing(component)));
}

Rect Codestream::GetValidTiles() const {
    // Mirrored indices can be negative: columns 0 to 2 appear as -2 to 0.
    return appearance_.MapRectToApparent(CellRange(tileGrid_, *restrictions_.Region));
}

Rect Codestream::GetTileDims(int component, Point tile) const {
    // Cut to the image, not to the region, so a tile that straddles the region's edge keeps its
    // full size.
    const Rect rect = tileGrid_.CellRect(appearance_.MapPointToReal(tile), image_);
    return appearance_.MapRectToApparent(rect.Reduce(GetSpacing(component)));
}

std::optional<Point> Codestream::FindTile(int component, Point sample) const {
    const Size spacing = GetSpacing(component);
    const Point real = appearance_.MapPointToReal(sample);
    if (!restrictions_.Region->Reduce(spacing).Contains(real)) return std::nullopt;
    const Rect spot{real.Y * spacing.Height, real.X * spacing.Width, 1, 1};
    // One canvas position lies in one cell, whose index is returned in the apparent form that
    // OpenTile expects.
    return appearance_.MapPointToApparent(CellRange(tileGrid_, spot).Origin());
}

Rect Codestream::MapRegion(int component, const Rect& region) const {
    const auto [down, across] = GetSpacing(component);
    const Rect real = appearance_.MapRectToReal(region);
    // Widened before multiplying, so a far-off origin cannot overflow an int before it is clipped.
    return image_.Clip(std::int64_t{real.Y} * down, std::int64_t{real.X} * across,
                       real.Bottom() * down, real.Right() * across);
}

int Codestream::GetMinDwtLevels() const {
    constexpr int kComponentsConsidered = 4;
    int levels = kMaxLevels;
    for (int c = 0; c < std::min<int>(components_.size(), kComponentsConsidered); ++c) {
        levels = std::min(levels, params_.InForce<CodParams>(kMainHeader, c).GetLevels());
    }
    return levels;
}

}  // namespace j2k
