#include "j2k/pipeline/tile_row_planes.h"

#include <cstdint>
#include <cstring>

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

// Turns rows [first, first + count) of `width` columns of `height` samples into rows of
// `rowBytes`.
template <class T>
void TurnColumns(const std::byte* columns, Size size, int first, int count, std::byte* rows,
                 std::ptrdiff_t rowBytes) {
    for (int x = 0; x < size.Width; ++x) {
        const std::byte* from = columns + (std::ptrdiff_t{x} * size.Height + first) * sizeof(T);
        std::byte* to = rows + x * std::ptrdiff_t{sizeof(T)};
        for (int y = 0; y < count; ++y, from += sizeof(T), to += rowBytes) {
            std::memcpy(to, from, sizeof(T));
        }
    }
}

}  // namespace

std::ptrdiff_t TileRowPlanes::Plane::Add(const Rect& dims, SampleKind kind, bool first) {
    if (first) {
        Dims = Rect::At(dims.Origin(), {dims.Height, 0});
        Require(std::int64_t{RowBytes} * dims.Height <= PTRDIFF_MAX, J2kStatus::OutOfMemory);
        Columns.Reserve(static_cast<std::size_t>(RowBytes * dims.Height));
        Rows.Reserve(static_cast<std::size_t>(RowBytes * std::min(dims.Height, kRowsAtOnce)));
    }
    Require(dims.Y == Dims.Y && dims.Height == Dims.Height && dims.X == Dims.Right(),
            J2kStatus::CorruptStream);
    const std::ptrdiff_t offset = End;
    Dims.Width += dims.Width;
    End += std::ptrdiff_t{dims.Width} * BytesPerSample(kind);
    Require(End <= RowBytes, J2kStatus::CorruptStream);
    if (dims.Width > 0) {
        Tiles.push_back({offset, dims.Width, kind});
        if (Pieces.empty() || Pieces.back().Kind != kind) Pieces.push_back({offset, 0, kind});
        Pieces.back().Width += dims.Width;
    }
    return offset;
}

std::byte* TileRowPlanes::Plane::GetRow(int row) {
    if (row < FirstRow || row >= FirstRow + RowCount) {
        FirstRow = row / kRowsAtOnce * kRowsAtOnce;
        RowCount = std::min(kRowsAtOnce, Dims.Height - FirstRow);
        for (const Piece& tile : Tiles) {
            const Size size{Dims.Height, tile.Width};
            const std::byte* columns = Columns.Data() + tile.Offset * Dims.Height;
            (Is16Bit(tile.Kind) ? TurnColumns<std::uint16_t>
                                : TurnColumns<std::uint32_t>)(columns, size, FirstRow, RowCount,
                                                              Rows.Data() + tile.Offset, RowBytes);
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
        Plane& plane = planes_[c];
        plane.Dims = {};
        plane.RowBytes = static_cast<std::ptrdiff_t>(width * sizeof(float));
        plane.End = 0;
        plane.Tiles.clear();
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
        const std::ptrdiff_t offset = plane.Add(dims, kind, first);
        std::byte* columns = dims.IsEmpty() ? nullptr : plane.Columns.Data() + offset * dims.Height;
        tile_[c] = {columns, static_cast<int>(dims.Area()), kind};
        DecodeColumns(source, tile_[c], dims.GetSize());
    }
    if (tile.GetYcc()) InverseMct(tile_[0], tile_[1], tile_[2]);
}

// Each line of the turned tile is one of its columns, top to bottom.
void TileRowPlanes::DecodeColumns(TileComponent& component, const SampleLine& columns, Size size) {
    if (size.IsEmpty()) return;
    // A few bytes can claim thousands of tiles, so those that are missing must cost little.
    if (component.GetTile().IsMissing()) return columns.Clear();

    const TurnedView turned(component.GetTile().GetCodestream());
    rows_.Reset();
    const auto tree =
        SynthesisLevel::Create(component.GetTopResolution(), rows_, columns.GetKind(), 1);
    if (!tree) return columns.Clear();
    rows_.Finalize();
    tree->PlaceRows(rows_);
    for (int x = 0; x < size.Width; ++x) {
        tree->GetLine(columns.Slice(x * size.Height, size.Height));
    }
}

}  // namespace j2k
