// The samples of a row of narrow tiles, each tile decoded whole.
//
// Narrow tiles side by side would each pay the fixed cost of a line, at every level of the
// transform, on every row of the picture. Here each tile is decoded with the codestream turned
// about its diagonal, which makes each of the tile's columns a line: the cost then follows the
// width of the tiles, and their rows are handed on together. The samples are those that rows would
// give, since the transform keeps to the real order of the axes and the colour transform goes
// sample by sample.
//
// The columns of each tile wait as they are, and are turned into rows a few rows at a time: turning
// them all at once would touch a page of memory for every sample.
#pragma once

#include <vector>

#include "j2k/codestream/codestream.h"
#include "j2k/pipeline/row_depth.h"

namespace j2k {

class TileRowPlanes {
public:
    // Decodes `count` tiles from `first` on, left to right, and closes each.
    void Decode(Codestream& codestream, Point first, int count, RowDepth depth);

    // What the tiles hold of a component's image, and the spacing of its rows on the canvas.
    const Rect& GetDims(int component) const { return planes_[component].Dims; }
    int GetPeriod(int component) const { return planes_[component].Period; }

    // Calls `visit` with each piece of one of a component's rows, counted from the top of the
    // tiles, left to right. A piece covers neighbouring tiles whose samples are of one kind. The
    // rows of a component must be asked for top to bottom.
    template <class Visit>
    void ForEachPiece(int component, int row, Visit visit) {
        Plane& plane = planes_[component];
        std::byte* const samples = plane.GetRow(row);
        for (const Piece& piece : plane.Pieces) {
            visit(SampleLine(samples + piece.Offset, piece.Width, piece.Kind));
        }
    }

private:
    // Columns of a row: a tile's, or those of neighbouring tiles whose samples are of one kind.
    struct Piece {
        std::ptrdiff_t Offset;  // In bytes, from the start of a row.
        int Width;
        SampleKind Kind;
    };

    // What a tile holds of a component.
    struct TileSamples {
        Piece Place;
        bool Missing = false;             // The codestream has no tile-part of the tile.
        AlignedArray<std::byte> Columns;  // A column after another, unless the tile is missing.
    };

    struct Plane {
        // Makes room for the next tile of the row.
        TileSamples& Add(const Rect& dims, SampleKind kind, bool first, bool missing);
        std::byte* GetRow(int row);

        Rect Dims;
        int Period = 0;
        std::ptrdiff_t RowBytes = 0;
        std::ptrdiff_t End = 0;
        // The first TileCount serve the tiles at hand, the others wait for the next rows of tiles.
        std::vector<TileSamples> Tiles;
        int TileCount = 0;
        std::vector<Piece> Pieces;
        AlignedArray<std::byte> Rows;  // A few, from FirstRow on.
        int FirstRow = 0;
        int RowCount = 0;
    };

    void Start(Codestream& codestream, Point first, int count);
    void DecodeTile(Tile& tile, RowDepth depth, bool first);
    void DecodeColumns(TileComponent& component, const SampleLine& columns, Size size);

    std::vector<Plane> planes_;
    std::vector<SampleLine> tile_;  // The columns of the tile at hand, for each component.
    LineMemoryPlan rows_;  // The transform's. Like the planes, they serve the next tiles too.
};

}  // namespace j2k
