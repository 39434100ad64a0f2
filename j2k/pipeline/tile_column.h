// What the decoder and the encoder share in working down one column of tiles.
//
// All columns advance in step, a row at a time, so that a line of the bitmap is dealt with at once.
// Each step moves down the canvas by the smallest vertical sub-sampling; a component that is
// sub-sampled more is not due at every step.
#pragma once

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "j2k/codestream/codestream.h"
#include "j2k/pipeline/rows/line_stream.h"

namespace j2k {

// 16-bit rows serve only the tiles whose samples leave enough headroom in them.
enum class RowDepth { Bits32, Bits16 };

// Level is SynthesisLevel or AnalysisLevel.
template <class Level>
class TileColumn {
public:
    // Closes the tile and opens the next one down. False if the column has no more.
    bool NextTile() {
        if (!tile_) return false;
        for (Component& component : components_) component.Tree.reset();
        std::exchange(tile_, nullptr)->Close();
        if (++index_.Y == codestream_.GetValidTiles().Bottom()) return false;
        OpenTile();
        return true;
    }

    // A component's row, if it is due.
    const SampleLine* GetLine(int c) const {
        return components_[c].IsDue() ? &components_[c].Line : nullptr;
    }

    int MaxLinesLeft() const {
        return std::ranges::max_element(components_, {}, &Component::RowsLeft)->RowsLeft;
    }

    std::size_t MemoryUsed() const {
        std::size_t bytes = 0;
        for (const Component& component : components_) bytes += component.Plan.GetCapacity();
        return bytes;
    }

protected:
    struct Component {
        bool IsDue() const { return Counter < 0; }

        // The row that was due has been dealt with.
        void Advance() {
            Counter += Period;
            --RowsLeft;
            ++Position.Y;
        }

        LineMemoryPlan Plan;
        SampleLine Line;
        // Null if the tile is missing, or has no samples of this component.
        decltype(Level::Create(nullptr, Plan, {}, 1)) Tree;
        Point Position;  // Of the row, within the image.
        int RowsLeft = 0;
        int Period = 0;
        int Counter = 0;
    };

    TileColumn(Codestream& codestream, int column, RowDepth depth)
        : components_(codestream.GetNumComponents()),
          codestream_(codestream),
          depth_(depth),
          index_(codestream.GetValidTiles().Origin() + Point{0, column}) {
        OpenTile();
    }

    // Steps on until some component is due. False if the tile has no rows left.
    bool Step() {
        if (MaxLinesLeft() == 0) return false;
        const int step = std::ranges::min_element(components_, {}, &Component::Period)->Period;
        while (std::ranges::none_of(components_, &Component::IsDue)) {
            for (Component& component : components_) {
                component.Counter -= component.RowsLeft > 0 ? step : 0;
            }
        }
        return true;
    }

    bool IsMctDue() const { return tile_->GetYcc() && components_[0].IsDue(); }

    std::vector<Component> components_;

private:
    void OpenTile() {
        tile_ = codestream_.OpenTile(index_);
        Require(tile_ != nullptr, J2kStatus::CorruptStream);
        bool narrow = depth_ == RowDepth::Bits16;
        for (int c = 0; c < std::ssize(components_); ++c) {
            narrow &= tile_->GetComponent(c).GetBitDepth(true) <= 16;
        }
        for (int c = 0; c < std::ssize(components_); ++c) StartComponent(c, narrow);
    }

    void StartComponent(int c, bool narrow) {
        using enum SampleKind;
        TileComponent& source = tile_->GetComponent(c);
        Require(source.GetNumResolutions() > 0, J2kStatus::CorruptStream);
        const SampleKind kind =
            source.IsReversible() ? (narrow ? Int16 : Int32) : (narrow ? Fixed16 : Float);
        const Rect dims = source.GetDims();

        Component& component = components_[c];
        component.Position = dims.Origin() - codestream_.GetComponentDims(c).Origin();
        component.RowsLeft = dims.Height;
        component.Period = source.GetResolutionSize().Height;
        component.Counter = 0;
        component.Plan.Reset();
        component.Line.PreCreate(component.Plan, dims.Width, kind);
        // A few bytes can claim thousands of tiles, so those that are missing must cost little.
        if (!tile_->IsMissing()) {
            component.Tree = Level::Create(source.GetTopResolution(), component.Plan, kind, 1);
        }
        component.Plan.Finalize();
        component.Line.Create(component.Plan);
        if (component.Tree) component.Tree->PlaceRows(component.Plan);
    }

    Codestream& codestream_;
    RowDepth depth_;
    Point index_;
    Tile* tile_ = nullptr;
};

// Whether any component has samples in the column. All tiles of a column are alike in that.
inline bool HasSamples(const Codestream& codestream, int column) {
    const Point tile = codestream.GetValidTiles().Origin() + Point{0, column};
    for (int c = 0; c < codestream.GetNumComponents(); ++c) {
        if (codestream.GetTileDims(c, tile).Width > 0) return true;
    }
    return false;
}

// With sub-sampling, tiles one canvas column wide leave most columns without samples, and each
// column costs memory. A decoder may pass over those; an encoder must still write their tiles.
enum class EmptyColumns { Run, Skip };

// Takes every column through all its tiles. `codeRow` returns false when a column's tile is done.
template <class Column, class Image, class CodeRow>
void RunColumns(Codestream& codestream, Image& image, RowDepth depth, CodeRow codeRow,
                EmptyColumns empty = EmptyColumns::Run) {
    const Rect tiles = codestream.GetValidTiles();
    if (tiles.IsEmpty()) return;
    std::deque<Column> columns;
    for (int index = 0; index < tiles.Width; ++index) {
        if (empty == EmptyColumns::Skip && !HasSamples(codestream, index)) continue;
        columns.emplace_back(image, codestream, index, depth);
    }

    const auto forAll = [&](auto action) {
        bool any = false;
        for (Column& column : columns) any |= action(column);
        return any;
    };
    do {
        while (forAll(codeRow)) continue;
    } while (forAll([](Column& column) { return column.NextTile(); }));
}

}  // namespace j2k
