// Decodes one column of tiles, or a run of narrow ones, top to bottom, a row at a time.
#pragma once

#include "j2k/pipeline/bitmap/output_image.h"
#include "j2k/pipeline/tile_column.h"
#include "j2k/pipeline/wavelet/synthesis_level.h"

namespace j2k {

// Columns narrower than this, in samples of every component, are decoded a row of whole tiles at a
// time. Wider ones go line by line, which holds fewer samples.
inline constexpr int kWholeTilesBelow = 64;

class TileColumnDecoder : public TileColumn<SynthesisLevel> {
public:
    TileColumnDecoder(OutputImage& image, Codestream& codestream, ColumnSpan span, RowDepth depth)
        : TileColumn(codestream, span, depth), image_(image) {}

    // Decodes the rows that are due next. False if the tile has none left.
    bool PullLines();
    // Hands them to the image.
    void WriteLine();

private:
    OutputImage& image_;
};

// Decodes the codestream, as it appears, into the bitmap that `params` describes.
void DecodeTiles(Codestream& codestream, std::uint8_t* bitmap, const J2kFrameParams& params,
                 const ColourSpecInfo& colour = {}, RowDepth depth = RowDepth::Bits32,
                 int wholeTilesBelow = kWholeTilesBelow);

}  // namespace j2k
