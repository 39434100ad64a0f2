// What the decoder and the encoder share in working down one column of tiles.
//
// All columns advance in step, a row at a time, so that a line of the bitmap is dealt with at once.
// Each step moves down the canvas by the smallest vertical sub-sampling; a component that is
// sub-sampled more is not due at every step.
//
// A decoder may take neighbouring narrow columns together, a row of whole tiles at a time, so that
// their rows cost what one column's do.
#pragma once

#include <algorithm>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "j2k/codestream/codestream.h"
#include "j2k/pipeline/row_depth.h"
#include "j2k/pipeline/rows/line_stream.h"
#include "j2k/pipeline/tile_row_planes.h"

namespace j2k {

// Neighbouring columns of tiles, counted from the first valid one.
struct ColumnSpan {
    int First = 0;
    int Count = 1;
    bool Whole = false;  // Its tiles are decoded whole. Otherwise it is one column, line by line.
};

// Level is SynthesisLevel or AnalysisLevel.
template <class Level>
class TileColumn {
public:
    // Closes the tile and opens the next one down. False if the column has no more.
    bool NextTile() {
        if (!open_) return false;
        for (Component& component : components_) component.Tree.reset();
        if (tile_) std::exchange(tile_, nullptr)->Close();
        open_ = ++index_.Y < codestream_.GetValidTiles().Bottom();
        if (open_) OpenTile();
        return open_;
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

    TileColumn(Codestream& codestream, ColumnSpan span, RowDepth depth)
        : components_(codestream.GetNumComponents()),
          codestream_(codestream),
          depth_(depth),
          span_(span),
          index_(codestream.GetValidTiles().Origin() + Point{0, span.First}) {
        if (span.Whole) planes_.emplace();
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

    // Tiles decoded whole have had their colour transform.
    bool IsMctDue() const { return tile_ && tile_->GetYcc() && components_[0].IsDue(); }

    // Null unless the tiles are decoded whole.
    TileRowPlanes* GetPlanes() { return planes_ ? &*planes_ : nullptr; }
    // The row of a component that is due, counted from the top of its tile.
    int GetRowInTile(int c) const { return planes_->GetDims(c).Height - components_[c].RowsLeft; }

    std::vector<Component> components_;

private:
    void OpenTile() {
        if (planes_) return OpenTileRow();
        tile_ = codestream_.OpenTile(index_);
        Require(tile_ != nullptr, J2kStatus::CorruptStream);
        const RowKinds kinds(*tile_, static_cast<int>(components_.size()), depth_);
        for (int c = 0; c < std::ssize(components_); ++c) StartComponent(c, kinds);
    }

    void OpenTileRow() {
        planes_->Decode(codestream_, index_, span_.Count, depth_);
        for (int c = 0; c < std::ssize(components_); ++c) {
            StartRows(c, planes_->GetDims(c), planes_->GetPeriod(c));
        }
    }

    void StartRows(int c, const Rect& dims, int period) {
        Component& component = components_[c];
        component.Position = dims.Origin() - codestream_.GetComponentDims(c).Origin();
        component.RowsLeft = dims.Height;
        component.Period = period;
        component.Counter = 0;
    }

    void StartComponent(int c, const RowKinds& kinds) {
        TileComponent& source = tile_->GetComponent(c);
        Require(source.GetNumResolutions() > 0, J2kStatus::CorruptStream);
        const SampleKind kind = kinds.Of(source);
        const Rect dims = source.GetDims();
        StartRows(c, dims, source.GetResolutionSize().Height);

        Component& component = components_[c];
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
    ColumnSpan span_;
    Point index_;
    bool open_ = true;
    Tile* tile_ = nullptr;
    std::optional<TileRowPlanes> planes_;
};

// The widest that a component's samples are in a column. All tiles of a column are alike in that.
inline int GetColumnWidth(const Codestream& codestream, int column) {
    const Point tile = codestream.GetValidTiles().Origin() + Point{0, column};
    int width = 0;
    for (int c = 0; c < codestream.GetNumComponents(); ++c) {
        width = std::max(width, codestream.GetTileDims(c, tile).Width);
    }
    return width;
}

// Each column by itself, line by line, as an encoder must take them: even those without samples
// need their tiles.
inline std::vector<ColumnSpan> EveryColumn(const Codestream& codestream) {
    std::vector<ColumnSpan> spans(std::max(codestream.GetValidTiles().Width, 0));
    for (int column = 0; column < std::ssize(spans); ++column) spans[column].First = column;
    return spans;
}

// What a decoder takes: the columns narrower than `wholeBelow` in every component decoded whole,
// with their narrow neighbours, and the others line by line. With sub-sampling, tiles one canvas
// column wide leave most columns without samples, and each column costs memory; those are passed
// over.
inline std::vector<ColumnSpan> DecoderSpans(const Codestream& codestream, int wholeBelow) {
    std::vector<ColumnSpan> spans;
    for (int column = 0; column < codestream.GetValidTiles().Width; ++column) {
        const int width = GetColumnWidth(codestream, column);
        if (width == 0) continue;
        const bool whole = width < wholeBelow;
        ColumnSpan* last = spans.empty() ? nullptr : &spans.back();
        if (whole && last && last->Whole && last->First + last->Count == column) {
            ++last->Count;
        } else {
            spans.push_back({column, 1, whole});
        }
    }
    return spans;
}

// Takes every span through all its tiles. `codeRow` returns false when a span's tiles are done.
template <class Column, class Image, class CodeRow>
void RunColumns(Codestream& codestream, Image& image, RowDepth depth, CodeRow codeRow,
                const std::vector<ColumnSpan>& spans) {
    if (codestream.GetValidTiles().IsEmpty()) return;
    std::deque<Column> columns;
    for (const ColumnSpan& span : spans) columns.emplace_back(image, codestream, span, depth);

    const auto forAll = [&](auto action) {
        bool any = false;
        for (Column& column : columns) any |= action(column);
        return any;
    };
    do {
        while (forAll(codeRow)) continue;
    } while (forAll([](Column& column) { return column.NextTile(); }));
}

template <class Column, class Image, class CodeRow>
void RunColumns(Codestream& codestream, Image& image, RowDepth depth, CodeRow codeRow) {
    RunColumns<Column>(codestream, image, depth, codeRow, EveryColumn(codestream));
}

}  // namespace j2k
