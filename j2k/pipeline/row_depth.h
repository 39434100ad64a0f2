// The kind of rows that the components of a tile travel in.
#pragma once

#include "j2k/codestream/tiles/tile.h"
#include "j2k/pipeline/rows/sample_line.h"

namespace j2k {

// 16-bit rows serve only the tiles whose samples leave enough headroom in them.
enum class RowDepth { Bits32, Bits16 };

// All of a tile's components take 16-bit rows, or none does.
class RowKinds {
public:
    RowKinds(Tile& tile, int components, RowDepth depth) : sixteen_(depth == RowDepth::Bits16) {
        for (int c = 0; c < components; ++c) {
            sixteen_ &= tile.GetComponent(c).GetBitDepth(true) <= 16;
        }
    }

    SampleKind Of(const TileComponent& component) const {
        using enum SampleKind;
        return component.IsReversible() ? (sixteen_ ? Int16 : Int32) : (sixteen_ ? Fixed16 : Float);
    }

private:
    bool sixteen_;
};

}  // namespace j2k
