// Encodes one column of tiles, top to bottom, a row at a time.
#pragma once

#include "j2k/pipeline/bitmap/input_image.h"
#include "j2k/pipeline/tile_column.h"
#include "j2k/pipeline/wavelet/analysis_level.h"

namespace j2k {

class TileColumnEncoder : public TileColumn<AnalysisLevel> {
public:
    TileColumnEncoder(InputImage& image, Codestream& codestream, ColumnSpan span, RowDepth depth)
        : TileColumn(codestream, span, depth), image_(image) {}

    // Reads the rows that are due next. False if the tile has none left.
    bool PullLines();
    // Transforms and codes them.
    void PushLines();

private:
    InputImage& image_;
};

// Codes every block of the image, which leaves the codestream ready for its last flush.
void EncodeTiles(Codestream& codestream, InputImage& image, RowDepth depth = RowDepth::Bits32);

}  // namespace j2k
