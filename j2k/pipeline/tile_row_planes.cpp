/*
 * Decodes a row of tiles into column buffers, one for each tile and component, and later cuts rows
 * out of them on demand. Decode first resets the planes, then goes through the tiles from left to
 * right, each claiming the next stretch of the row in every plane. The planes keep their buffers
 * from one call to the next, so a new Decode ends the use of the rows before it.
 */
#include "j2k/pipeline/tile_row_planes.h"

#include <cstdint>
#include <cstring>
#include <span>

#include "j2k/pipeline/colour/mct.h"
#include "j2k/pipeline/wavelet/synthesis_level.h"

namespace j2k {
namespace {

// Rows turned at a time: a cache line of each column of 32-bit samples.
constexpr int kRowsAtOnce = 16;

// Shows the image turned about its diagonal, for as long as it lives.
class TurnedView {
public:
    explicit TurnedView(Codestream& codestream)
        : codestream_(codestream), plain_(codestream.GetAppearance()) {
        codestream.SetAppearance({!plain_.Transpose, plain_.HorizontalFlip, plain_.VerticalFlip});
    }
    TurnedView(const TurnedView&) = delete;
    ~TurnedView() { codestream_.SetAppearance(plain_); }

private:
    Codestream& codestream_;
    Appearance plain_;
};

// Turns rows [first, first + count) of columns of `size.Height` samples into rows `rowBytes` apart.
template <class T>
void TurnColumns(const std::byte* columns, Size size, int first, int count, std::byte* rows,
                 std::ptrdiff_t rowBytes) {
    for (int x = 0; x < size.Width; ++x) {
        // Columns lie end to end, so with a height of 100, column 2 at row 16 is sample 216.
        const std::byte* from = columns + (std::ptrdiff_t{x} * size.Height + first) * sizeof(T);
        std::byte* to = rows + x * std::ptrdiff_t{sizeof(T)};
        for (int y = 0; y < count; ++y, from += sizeof(T), to += rowBytes) {
            // A 16-bit tile three samples wide ends at byte 6, where a 32-bit tile beside it may
            // start, so the target need not be aligned for T.
            std::memcpy(to, from, sizeof(T));
        }
    }
}

}  // namespace

TileRowPlanes::TileSamples& TileRowPlanes::Plane::Add(const Rect& dims, SampleKind kind, bool first,
                                                      bool missing) {
    if (first) {
        // Size takes the height first. The width starts at zero and grows with each tile, so
        // Right() is where the next one must begin.
        Dims = Rect::At(dims.Origin(), {dims.Height, 0});
        Rows.Reserve(static_cast<std::size_t>(RowBytes * std::min(dims.Height, kRowsAtOnce)));
    }
    Require(dims.Y == Dims.Y && dims.Height == Dims.Height && dims.X == Dims.Right(),
            J2kStatus::CorruptStream);
    const Piece place{End, dims.Width, kind};
    Dims.Width += dims.Width;
    End += std::ptrdiff_t{dims.Width} * BytesPerSample(kind);
    // RowBytes allows four bytes for each sample, and this check keeps the tile's rows inside the
    // buffer.
    Require(End <= RowBytes, J2kStatus::CorruptStream);
    if (TileCount == std::ssize(Tiles)) Tiles.emplace_back();
    TileSamples& tile = Tiles[TileCount];
    tile.Place = place;
    tile.Missing = missing;
    // An empty tile does not count, so the next one takes over its slot. Neighbours of one kind
    // share a piece: 16-bit tiles of 8 and 8 samples, then a 32-bit one of 8, give pieces at bytes
    // 0 and 32, 16 and 8 samples wide.
    if (dims.Width > 0) {
        ++TileCount;
        if (Pieces.empty() || Pieces.back().Kind != kind) Pieces.push_back({place.Offset, 0, kind});
        Pieces.back().Width += dims.Width;
    }
    return tile;
}

// Missing tiles read as zero. Nothing else writes where they are in the rows, so they are cleared
// once for a row of tiles.
std::byte* TileRowPlanes::Plane::GetRow(int row) {
    if (row < FirstRow || row >= FirstRow + RowCount) {
        // With a height of 40, asking for row 35 loads the block from row 32, which has 8 rows.
        FirstRow = row / kRowsAtOnce * kRowsAtOnce;
        RowCount = std::min(kRowsAtOnce, Dims.Height - FirstRow);
        for (const TileSamples& tile : std::span(Tiles).first(TileCount)) {
            const Piece& place = tile.Place;
            std::byte* rows = Rows.Data() + place.Offset;
            if (tile.Missing) {
                // Rows are asked for from the top, so the first block comes first, and no later
                // block has more rows.
                if (FirstRow > 0) continue;
                for (int y = 0; y < RowCount; ++y, rows += RowBytes) {
                    SampleLine(rows, place.Width, place.Kind).Clear();
                }
            } else {
                (Is16Bit(place.Kind)
                     ? TurnColumns<std::uint16_t>
                     : TurnColumns<std::uint32_t>)(tile.Columns.Data(), {Dims.Height, place.Width},
                                                   FirstRow, RowCount, rows, RowBytes);
            }
        }
    }
    return Rows.Data() + (row - FirstRow) * RowBytes;
}

void TileRowPlanes::Decode(Codestream& codestream, Point first, int count, RowDepth depth) {
    Start(codestream, first, count);
    for (int i = 0; i < count; ++i) {
        Tile* tile = codestream.OpenTile(first + Point{0, i});
        Require(tile != nullptr, J2kStatus::CorruptStream);
        DecodeTile(*tile, depth, i == 0);
        tile->Close();
    }
}

// A row is as long as the tiles are wide without a region, in the widest samples.
void TileRowPlanes::Start(Codestream& codestream, Point first, int count) {
    planes_.resize(codestream.GetNumComponents());
    tile_.resize(planes_.size());
    const Point last = first + Point{0, count - 1};
    for (int c = 0; c < std::ssize(planes_); ++c) {
        const std::int64_t width =
            codestream.GetTileDims(c, last).Right() - codestream.GetTileDims(c, first).X;
        // Keeps the size of sixteen rows at four bytes a sample within ptrdiff_t, which Add relies
        // on when it reserves them.
        Require(width <= PTRDIFF_MAX / std::ptrdiff_t{sizeof(float) * kRowsAtOnce},
                J2kStatus::OutOfMemory);
        Plane& plane = planes_[c];
        plane.Dims = {};
        plane.RowBytes = static_cast<std::ptrdiff_t>(width * sizeof(float));
        plane.End = 0;
        plane.TileCount = 0;
        plane.Pieces.clear();
        plane.FirstRow = plane.RowCount = 0;
    }
}

void TileRowPlanes::DecodeTile(Tile& tile, RowDepth depth, bool first) {
    const RowKinds kinds(tile, static_cast<int>(planes_.size()), depth);
    for (int c = 0; c < std::ssize(planes_); ++c) {
        TileComponent& source = tile.GetComponent(c);
        Require(source.GetNumResolutions() > 0, J2kStatus::CorruptStream);
        const SampleKind kind = kinds.Of(source);
        const Rect dims = source.GetDims();
        Plane& plane = planes_[c];
        plane.Period = source.GetResolutionSize().Height;
        // A few bytes can claim thousands of tiles, so those that are missing must cost little.
        TileSamples& samples = plane.Add(dims, kind, first, tile.IsMissing());
        if (samples.Missing) continue;
        const std::int64_t bytes = dims.Area() * BytesPerSample(kind);
        Require(bytes <= PTRDIFF_MAX, J2kStatus::OutOfMemory);
        samples.Columns.Reserve(static_cast<std::size_t>(bytes));
        tile_[c] = {samples.Columns.Data(), static_cast<int>(dims.Area()), kind};
        DecodeColumns(source, tile_[c], dims.GetSize());
    }
    // For a missing tile, tile_ may still hold the lines of an earlier one, so it must not be
    // transformed.
    if (!tile.IsMissing() && tile.GetYcc()) InverseMct(tile_[0], tile_[1], tile_[2]);
}

// Each line of the turned tile is one of its columns, top to bottom.
void TileRowPlanes::DecodeColumns(TileComponent& component, const SampleLine& columns, Size size) {
    if (size.IsEmpty()) return;
    // The levels read the appearance as they are built, so the view must be turned before Create,
    // and it outlives the tree.
    const TurnedView turned(component.GetTile().GetCodestream());
    rows_.Reset();
    const auto tree =
        SynthesisLevel::Create(component.GetTopResolution(), rows_, columns.GetKind(), 1);
    if (!tree) return columns.Clear();
    // The levels book their lines in Create and get them in PlaceRows, so Finalize has to come in
    // between.
    rows_.Finalize();
    tree->PlaceRows(rows_);
    for (int x = 0; x < size.Width; ++x) {
        tree->GetLine(columns.Slice(x * size.Height, size.Height));
    }
}

}  // namespace j2k
