/*
 * Decodes an image by moving its tile columns down together and writing each row to the bitmap as
 * it becomes due. For each column, PullLines finds the next step with a due component and fills
 * its lines, then WriteLine puts them out and advances the counters. The two must alternate,
 * because a component stays due until WriteLine advances it.
 */
#include "j2k/pipeline/tile_column_decoder.h"

#include "j2k/pipeline/colour/mct.h"

namespace j2k {
namespace {

ComponentInfoList ListComponents(const Codestream& codestream) {
    ComponentInfoList components;
    for (int c = 0; c < codestream.GetNumComponents(); ++c) {
        components.push_back({codestream.GetComponentDims(c), codestream.GetSubsampling(c),
                              codestream.GetBitDepth(c), codestream.GetSigned(c)});
    }
    return components;
}

}  // namespace

bool TileColumnDecoder::PullLines() {
    if (!Step()) return false;
    // Tiles decoded whole were filled when their row was opened, so there is nothing to pull.
    if (GetPlanes()) return true;
    for (const Component& component : components_) {
        if (!component.IsDue()) continue;
        // Without a tree the row is zero, the middle of the range, as samples are centred on zero.
        component.Tree ? component.Tree->GetLine(component.Line) : component.Line.Clear();
    }
    // The transform mixes three components, so it has to wait until all the due lines are filled.
    if (IsMctDue()) InverseMct(components_[0].Line, components_[1].Line, components_[2].Line);
    return true;
}

void TileColumnDecoder::WriteLine() {
    TileRowPlanes* planes = GetPlanes();
    for (int c = 0; c < std::ssize(components_); ++c) {
        Component& component = components_[c];
        if (!component.IsDue()) continue;
        if (planes) {
            planes->ForEachPiece(c, GetRowInTile(c),
                                 [&](const SampleLine& piece) { image_.PutLine(c, piece); });
        } else {
            image_.PutLine(c, component.Line);
        }
        // Advancing comes last, since GetRowInTile works from the rows that are left.
        component.Advance();
    }
}

void DecodeTiles(Codestream& codestream, std::uint8_t* bitmap, const J2kFrameParams& params,
                 const ColourSpecInfo& colour, RowDepth depth, int wholeTilesBelow) {
    OutputImage image(bitmap, params, ListComponents(codestream), colour);
    // A column spans a column of the canvas at least, and a canvas whose first component fits the
    // bitmap spans less than that component's spacing times one more than the bitmap's width.
    const std::int64_t canvasColumns =
        std::int64_t{codestream.GetSubsampling(0).Width} * (std::int64_t{params.Width} + 1);
    // Checked before any column is built, as each costs memory. A bitmap 100 wide with a spacing
    // of 2 gives 202, so at most 201 columns of tiles pass.
    Require(codestream.GetValidTiles().Width < canvasColumns, J2kStatus::InvalidParameters);
    const auto decodeRow = [](TileColumnDecoder& column) {
        const bool decoded = column.PullLines();
        if (decoded) column.WriteLine();
        // False sends RunColumns on to the next tiles once no column has a row left.
        return decoded;
    };
    RunColumns<TileColumnDecoder>(codestream, image, depth, decodeRow,
                                  DecoderSpans(codestream, wholeTilesBelow));
    image.Finish();
}

}  // namespace j2k
