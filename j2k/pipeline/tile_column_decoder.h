// Decodes one column of tiles, top to bottom, a row at a time.
#pragma once

#include "j2k/pipeline/bitmap/output_image.h"
#include "j2k/pipeline/tile_column.h"
#include "j2k/pipeline/wavelet/synthesis_level.h"

namespace j2k {

class TileColumnDecoder : public TileColumn<SynthesisLevel> {
public:
    TileColumnDecoder(OutputImage& image, Codestream& codestream, int column, RowDepth depth)
        : TileColumn(codestream, column, depth), image_(image) {}

    // Decodes the rows that are due next. False if the tile has none left.
    bool PullLines();
    // Hands them to the image.
    void WriteLine();

private:
    OutputImage& image_;
};

// Decodes the codestream, as it appears, into the bitmap that `params` describes.
void DecodeTiles(Codestream& codestream, std::uint8_t* bitmap, const J2kFrameParams& params,
                 const ColourSpecInfo& colour = {}, RowDepth depth = RowDepth::Bits32);

}  // namespace j2k
