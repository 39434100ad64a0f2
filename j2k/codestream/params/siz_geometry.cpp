// Completes the SIZ parameters. Each axis is worked out on its own: field 0, then field 1.
#include <algorithm>
#include <climits>

#include "j2k/codestream/error.h"
#include "j2k/codestream/params/siz_params.h"

namespace j2k {
namespace {

using namespace param;

void RequireValid(bool condition) {
    Require(condition, J2kStatus::InvalidParameters);
}

// Counts the multiples of `factor` from `offset` up to but excluding `extent`. For extent 17,
// offset 3 and factor 2 that is 9 - 2 = 7.
std::int64_t ComponentSize(std::int64_t extent, int offset, std::int64_t factor) {
    return CeilDiv(extent, factor) - CeilDiv(offset, factor);
}

// The extents of the canvas at which a component has a given size.
struct ExtentRange {
    // Both ends are inclusive, and a Low above High means that no extent fits.
    std::int64_t Low;
    std::int64_t High;

    // Inverts ComponentSize: size 7 at offset 3 with factor 2 gives (2 + 7) * 2 = 18 as the
    // highest extent and 17 as the lowest.
    static ExtentRange Of(int size, int offset, int factor) {
        const std::int64_t high = (CeilDiv(offset, factor) + size) * factor;
        return {high - factor + 1, high};
    }

    ExtentRange Within(ExtentRange other) const {
        return {std::max(Low, other.Low), std::min(High, other.High)};
    }

    bool IsEmpty() const { return Low > High; }
};

// Narrows `range` to the extents at which some factor gives a component this size.
ExtentRange NarrowToAnyFactor(ExtentRange range, int size, int offset) {
    // Starts out empty, and stays so if no factor fits. Otherwise it grows to span the fitting
    // pieces, including the gaps between them.
    ExtentRange reached{INT64_MAX, INT64_MIN};
    for (int factor = 1; factor <= kMaxSubsampling; ++factor) {
        const ExtentRange shared = range.Within(ExtentRange::Of(size, offset, factor));
        if (shared.IsEmpty()) continue;
        reached = {std::min(reached.Low, shared.Low), std::max(reached.High, shared.High)};
    }
    return reached;
}

// Intersects the ranges of all components and takes the smallest extent left. Sizes 10 and 5 with
// factors 1 and 2 at offset 0 allow 10 to 10 and 9 to 10, so the result is 10.
int ExtentFromFactors(std::span<const int> sizes, std::span<const int> factors, int offset) {
    ExtentRange range{INT_MIN, INT_MAX};
    for (std::size_t c = 0; c < sizes.size(); ++c) {
        range = range.Within(ExtentRange::Of(sizes[c], offset, factors[c]));
    }
    RequireValid(!range.IsEmpty());
    return static_cast<int>(range.Low);
}

// Starts from the plain quotient and corrects it for rounding: down while the component comes out
// too small, then up while it is too large. Extent 17 and size 9 at offset 0 start at factor 1 and
// end at 2. The match may still be inexact, which FinalizeComponents checks.
int FactorFromSize(int extent, int offset, int size) {
    RequireValid(size >= 1);
    std::int64_t factor =
        std::clamp<std::int64_t>((std::int64_t{extent} - offset) / size, 1, kMaxSubsampling);
    while (factor > 1 && ComponentSize(extent, offset, factor) < size) --factor;
    while (factor < kMaxSubsampling && ComponentSize(extent, offset, factor) > size) ++factor;
    return static_cast<int>(factor);
}

// One field of every component's record, or nothing if the attribute has none.
std::vector<int> ReadEach(const ParamObject& siz, const ParamName& name, int field, int count) {
    // An empty result means that the attribute was not given. Once it has a record, every
    // component needs one.
    std::vector<int> values;
    if (siz.CountRecords(name) == 0) return values;
    for (int c = 0; c < count; ++c) {
        const auto value = siz.GetInt(name, c, field);
        RequireValid(value.has_value());
        values.push_back(*value);
    }
    return values;
}

}  // namespace

std::optional<int> FitCanvasExtent(std::span<const int> sizes, int offset) {
    if (sizes.empty() || std::ranges::min(sizes) < 1) return std::nullopt;
    // Tries factors for the largest component from 1 upwards and stops at the first for which the
    // other sizes leave a range. Sizes 10 and 5 at offset 0 already fit at factor 1, with extent
    // 10.
    for (int factor = 1; factor <= kMaxSubsampling; ++factor) {
        ExtentRange range = ExtentRange::Of(std::ranges::max(sizes), offset, factor);
        for (const int size : sizes) range = NarrowToAnyFactor(range, size, offset);
        if (!range.IsEmpty() && range.Low <= INT_MAX) return static_cast<int>(range.Low);
    }
    return std::nullopt;
}

// The order matters: the components need the image offset, and the tile defaults need the extent
// that FinalizeComponents stores.
void SizParams::Finalize() {
    if (!GetPair<Point>(XYOsiz)) SetPair(XYOsiz, Point{});
    FinalizeComponents();
    FinalizeTiles();
    SetDefault(Rsiz, kUnrestricted);
    RequireValid(*GetInt(Rsiz) >= kProfile0 && *GetInt(Rsiz) <= kUnrestricted);
}

void SizParams::FinalizeComponents() {
    const int givenFactors = CountRecords(XYRsiz);
    // An explicit Csiz decides the count, then the number of factor records, then the number of
    // size records.
    const int count = GetInt(Csiz).value_or(givenFactors > 0 ? givenFactors : CountRecords(Canvas));
    RequireValid(count >= 1 && count <= kMaxComponents);
    // The extent, sizes and factors are looked up before the loop, because it stores results in
    // the same attributes and these would then pass for given values.
    const bool hasExtent = GetPair<Size>(XYsiz).has_value();
    const std::vector<int> sizesOf[] = {ReadEach(*this, Canvas, 0, count),
                                        ReadEach(*this, Canvas, 1, count)};
    const std::vector<int> factorsOf[] = {ReadEach(*this, XYRsiz, 0, count),
                                          ReadEach(*this, XYRsiz, 1, count)};

    for (const int field : {0, 1}) {
        const std::vector<int>& sizes = sizesOf[field];
        const std::vector<int>& factors = factorsOf[field];
        const int offset = *GetInt(XYOsiz, 0, field);
        // Each axis needs either the component sizes or both the extent and the factors; the rest
        // follows from these.
        RequireValid(!sizes.empty() || (hasExtent && !factors.empty()));
        for (const int factor : factors) RequireValid(factor >= 1 && factor <= kMaxSubsampling);

        const std::optional<int> extent = hasExtent ? GetInt(XYsiz, 0, field)
                                          : factors.empty()
                                              ? FitCanvasExtent(sizes, offset)
                                              : ExtentFromFactors(sizes, factors, offset);
        RequireValid(extent && *extent > offset);
        SetInt(XYsiz, *extent, 0, field);
        for (int c = 0; c < count; ++c) {
            const int factor =
                factors.empty() ? FactorFromSize(*extent, offset, sizes[c]) : factors[c];
            const auto size = static_cast<int>(ComponentSize(*extent, offset, factor));
            // Sizes that were given must come out exactly, whether the extent and factors were
            // given or worked out.
            RequireValid(sizes.empty() || sizes[c] == size);
            SetInt(XYRsiz, factor, c, field);
            SetInt(Canvas, size, c, field);
        }
    }
}

// The first tile must hold the image's first sample.
void SizParams::FinalizeTiles() {
    // Without tile parameters the grid starts at the image offset and one tile reaches to the far
    // corner of the image.
    if (!GetPair<Point>(XYTOsiz)) SetPair(XYTOsiz, *GetPair<Point>(XYOsiz));
    if (!GetPair<Size>(XYTsiz)) SetPair(XYTsiz, *GetPair<Point>(XYsiz) - *GetPair<Point>(XYTOsiz));
    for (const int field : {0, 1}) {
        // Widened before subtracting so that the difference cannot overflow. An image offset of 5
        // with tiles of 4 from 0 gives a lead of 5 and is refused, as the first tile would be
        // empty.
        const std::int64_t lead =
            std::int64_t{*GetInt(XYOsiz, 0, field)} - *GetInt(XYTOsiz, 0, field);
        RequireValid(lead >= 0 && lead < *GetInt(XYTsiz, 0, field));
    }
}

}  // namespace j2k
