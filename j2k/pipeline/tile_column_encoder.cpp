/*
 * Pulls lines from the image for one column of tiles, applies the colour transform where it is due
 * and feeds each component's tree, until the column runs out of rows.
 */
#include "j2k/pipeline/tile_column_encoder.h"

#include "j2k/pipeline/colour/mct.h"

namespace j2k {

bool TileColumnEncoder::PullLines() {
    if (!Step()) return false;
    for (int c = 0; c < std::ssize(components_); ++c) {
        if (const SampleLine* line = GetLine(c)) image_.GetLine(c, components_[c].Position, *line);
    }
    return true;
}

void TileColumnEncoder::PushLines() {
    // The transform mixes three components, so it must come before the first line enters its tree.
    if (IsMctDue()) ForwardMct(components_[0].Line, components_[1].Line, components_[2].Line);
    for (Component& component : components_) {
        if (!component.IsDue()) continue;
        if (component.Tree) component.Tree->PushLine(component.Line);
        component.Advance();
    }
}

void EncodeTiles(Codestream& codestream, InputImage& image, RowDepth depth) {
    RunColumns<TileColumnEncoder>(codestream, image, depth, [](TileColumnEncoder& column) {
        const bool read = column.PullLines();
        if (read) column.PushLines();
        return read;
    });
}

}  // namespace j2k
