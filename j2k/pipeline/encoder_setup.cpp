/*
 * Settles the layer budget, the tile geometry and the number of wavelet levels before coding. The
 * functions don't call each other; FixTileGeometry and MaxDwtLevels both adjust the caller's
 * Tiling, including its levels.
 */
#include "j2k/pipeline/encoder_setup.h"

namespace j2k {

std::int64_t SetupRateBudget(Codestream& codestream, const InputImage& image,
                             const J2kFrameParams& params) {
    codestream.GetParams().FindClass<CodParams>()->SetInt(param::SGcod_Layers, 1);
    const std::int64_t budget =
        IsSwitchedOn(params.Lossless) ? image.GetRawSize() / 8 : params.ByteCount;
    // A lossless request ignores ByteCount. One tile gets at least 450 bytes.
    return std::max(budget, MinimumBudget(codestream.GetValidTiles().Area()));
}

void FixTileGeometry(Size image, Tiling& tiling, ParamObject& siz) {
    constexpr int kMinSide = 32;
    Point& origin = tiling.ImageOrigin;
    Point& tileOrigin = tiling.TileOrigin;
    Size& tile = tiling.TileSize;

    if (tileOrigin.Y > origin.Y) tileOrigin.Y = 0;
    if (tileOrigin.X > origin.X) tileOrigin.X = 0;
    const Point lead = origin - tileOrigin;
    // Measured before the tile is enlarged below: a side of 256 with a lead of 240 leaves 16,
    // which is too few.
    const bool firstIsSliver = std::min(tile.Height - lead.Y, tile.Width - lead.X) < kMinSide;
    if (firstIsSliver) tiling.Levels = 1;
    tile = {std::max(tile.Height, kMinSide), std::max(tile.Width, kMinSide)};
    // An image 1040 wide in tiles of 256 ends in a sliver of 16, so both origins move to zero. An
    // exact multiple leaves 0 and does the same.
    if (firstIsSliver ||
        std::min(image.Height % tile.Height, image.Width % tile.Width) < kMinSide) {
        origin = tileOrigin = {};
    }

    siz.SetPair(param::XYOsiz, origin);
    siz.SetPair(param::XYTsiz, tile);
    siz.SetPair(param::XYTOsiz, tileOrigin);
}

int MaxDwtLevels(Tiling& tiling, Size image) {
    const int shortest =
        std::min({image.Height, image.Width, tiling.TileSize.Height, tiling.TileSize.Width});
    int levels = 0;
    while (shortest >> levels > 1) ++levels;
    // The tiling keeps one level even where the returned count is 0, as for a side of 1. A
    // shortest side of 100 allows 6.
    tiling.Levels = std::max(std::min(tiling.Levels, levels), 1);
    return levels;
}

int LevelsToFit(Size image, Size limit, int levels) {
    // An empty limit means no limit. Otherwise 1920 x 1080 fits 500 x 500 after two halvings, as
    // 480 x 270.
    if (limit.IsEmpty()) return 0;
    for (int discarded = 0; discarded < levels; ++discarded) {
        if (image.Height <= limit.Height && image.Width <= limit.Width) return discarded;
        image = SplitRect(Rect::At({}, image), Orientation::LL).GetSize();
    }
    return levels;
}

}  // namespace j2k
