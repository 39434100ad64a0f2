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
    for (const Component& component : components_) {
        if (!component.IsDue()) continue;
        component.Tree ? component.Tree->GetLine(component.Line) : component.Line.Clear();
    }
    if (IsMctDue()) InverseMct(components_[0].Line, components_[1].Line, components_[2].Line);
    return true;
}

void TileColumnDecoder::WriteLine() {
    for (int c = 0; c < std::ssize(components_); ++c) {
        if (const SampleLine* line = GetLine(c)) {
            image_.PutLine(c, *line);
            components_[c].Advance();
        }
    }
}

void DecodeTiles(Codestream& codestream, std::uint8_t* bitmap, const J2kFrameParams& params,
                 const ColourSpecInfo& colour, RowDepth depth) {
    OutputImage image(bitmap, params, ListComponents(codestream), colour);
    // Every column costs memory, even one that sub-sampling leaves without a sample. Only those at
    // the two edges have cause to be that narrow.
    Require(codestream.GetValidTiles().Width - 2 <= params.Width, J2kStatus::InvalidParameters);
    RunColumns<TileColumnDecoder>(codestream, image, depth, [](TileColumnDecoder& column) {
        const bool decoded = column.PullLines();
        if (decoded) column.WriteLine();
        return decoded;
    });
    image.Finish();
}

}  // namespace j2k
