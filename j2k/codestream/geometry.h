// Points, rectangles and grids on the canvas and its sub-sampled forms, always vertical first.
//
// Every edge of a Rect fits an int. What may not, such as the far edge of a grid cell, is worked
// out in 64 bits and clipped before it becomes a Rect.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "j2k/codec.h"

namespace j2k {

// Both divisions need b > 0.
constexpr std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {
    return a > 0 ? (a - 1) / b + 1 : a / b;
}

constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a >= 0 ? a / b : -((-a - 1) / b) - 1;
}

template <class Integer>
constexpr Integer RoundUp(Integer value, int multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

constexpr bool IsPowerOfTwo(int value) {
    return value > 0 && std::has_single_bit(static_cast<unsigned>(value));
}

// The difference of two counters that wrap at 16 bits.
constexpr int SignedWrap16(int difference) {
    return difference <= 0 && (difference & 0xFFFF) > 0x8000 ? difference - 0x10000 : difference;
}

struct Point {
    int Y = 0;
    int X = 0;

    bool operator==(const Point&) const = default;
    friend constexpr Point operator+(Point a, Point b) { return {a.Y + b.Y, a.X + b.X}; }
    friend constexpr Point operator-(Point a, Point b) { return {a.Y - b.Y, a.X - b.X}; }
    constexpr Point Transposed() const { return {X, Y}; }
};

struct Size {
    int Height = 0;
    int Width = 0;

    bool operator==(const Size&) const = default;
    constexpr Size Transposed() const { return {Width, Height}; }
    constexpr bool IsEmpty() const { return Height <= 0 || Width <= 0; }
    constexpr std::int64_t Area() const { return std::int64_t{Height} * Width; }
};

// A rectangle of samples, or a range of tile, precinct or code-block indices.
struct Rect {
    int Y = 0;
    int X = 0;
    int Height = 0;
    int Width = 0;

    static constexpr Rect At(Point origin, Size size) {
        return {origin.Y, origin.X, size.Height, size.Width};
    }

    static constexpr Rect FromEdges(std::int64_t top, std::int64_t left, std::int64_t bottom,
                                    std::int64_t right) {
        return {static_cast<int>(top), static_cast<int>(left),
                static_cast<int>(std::max(bottom, top) - top),
                static_cast<int>(std::max(right, left) - left)};
    }

    bool operator==(const Rect&) const = default;
    constexpr Point Origin() const { return {Y, X}; }
    constexpr Size GetSize() const { return {Height, Width}; }
    constexpr std::int64_t Bottom() const { return std::int64_t{Y} + Height; }
    constexpr std::int64_t Right() const { return std::int64_t{X} + Width; }
    constexpr bool IsEmpty() const { return GetSize().IsEmpty(); }
    constexpr std::int64_t Area() const { return GetSize().Area(); }
    constexpr Rect Transposed() const { return {X, Y, Width, Height}; }

    constexpr bool Contains(Point point) const {
        return point.Y >= Y && point.Y < Bottom() && point.X >= X && point.X < Right();
    }

    // The row-major position of a point inside, and the point at such a position.
    constexpr int IndexOf(Point point) const { return (point.Y - Y) * Width + (point.X - X); }
    constexpr Point PointAt(int index) const { return {Y + index / Width, X + index % Width}; }

    // The part of this rectangle between the given edges.
    constexpr Rect Clip(std::int64_t top, std::int64_t left, std::int64_t bottom,
                        std::int64_t right) const {
        return FromEdges(std::clamp<std::int64_t>(top, Y, Bottom()),
                         std::clamp<std::int64_t>(left, X, Right()), std::min(bottom, Bottom()),
                         std::min(right, Right()));
    }

    constexpr Rect Intersect(const Rect& other) const {
        return Clip(other.Y, other.X, other.Bottom(), other.Right());
    }

    // The rectangle on a grid that is sub-sampled by `factors` and then halved `levels` times.
    constexpr Rect Reduce(Size factors, int levels = 0) const {
        const std::int64_t down = std::int64_t{factors.Height} << levels;
        const std::int64_t across = std::int64_t{factors.Width} << levels;
        return FromEdges(CeilDiv(Y, down), CeilDiv(X, across), CeilDiv(Bottom(), down),
                         CeilDiv(Right(), across));
    }
};

constexpr bool RectanglesOverlap(const Rect& a, const Rect& b) {
    return !a.Intersect(b).IsEmpty();
}

// A partition into tiles, precincts or code-blocks.
struct Grid {
    Point Origin;
    Size Cell;

    // The part of `area` that lies in one cell.
    constexpr Rect CellRect(Point index, const Rect& area) const {
        const std::int64_t top = Origin.Y + std::int64_t{index.Y} * Cell.Height;
        const std::int64_t left = Origin.X + std::int64_t{index.X} * Cell.Width;
        return area.Clip(top, left, top + Cell.Height, left + Cell.Width);
    }
};

// The indices of the cells that `area` touches.
constexpr Rect CellRange(const Grid& grid, const Rect& area) {
    const std::int64_t top = FloorDiv(std::int64_t{area.Y} - grid.Origin.Y, grid.Cell.Height);
    const std::int64_t left = FloorDiv(std::int64_t{area.X} - grid.Origin.X, grid.Cell.Width);
    return Rect::FromEdges(
        top, left, area.Height > 0 ? CeilDiv(area.Bottom() - grid.Origin.Y, grid.Cell.Height) : top,
        area.Width > 0 ? CeilDiv(area.Right() - grid.Origin.X, grid.Cell.Width) : left);
}

// Precinct and code-block grids start at 0 or 1 and have cells whose sides are powers of two.
constexpr J2kStatus CheckPowerOfTwoPair(const Grid& grid) {
    const bool valid = ((grid.Origin.Y | grid.Origin.X) & ~1) == 0 &&
                       IsPowerOfTwo(grid.Cell.Height) && IsPowerOfTwo(grid.Cell.Width);
    return valid ? J2kStatus::Ok : J2kStatus::InvalidParameters;
}

// Bit 0: high-pass across. Bit 1: high-pass down.
enum class Orientation { LL, HL, LH, HH };

// 1 on each axis along which the band is high-pass.
constexpr Point HighPassAxes(Orientation orientation) {
    return {static_cast<int>(orientation) >> 1, static_cast<int>(orientation) & 1};
}

constexpr Orientation Transposed(Orientation orientation) {
    const Point high = HighPassAxes(orientation);
    return static_cast<Orientation>(2 * high.X + high.Y);
}

// How far a low-pass and a high-pass filter reach on either side of a sample.
struct FilterExtents {
    int Low = 0;
    int High = 0;
};

// The samples of one subband that belong to `area` (equation B-15), or with extents, that reach it.
constexpr Rect SplitRect(const Rect& area, Orientation orientation, FilterExtents extents = {}) {
    const Point high = HighPassAxes(orientation);
    const std::int64_t down = high.Y ? extents.High : extents.Low;
    const std::int64_t across = high.X ? extents.High : extents.Low;
    return Rect::FromEdges((area.Y - down - high.Y + 1) >> 1, (area.X - across - high.X + 1) >> 1,
                           (area.Bottom() + down - high.Y + 1) >> 1,
                           (area.Right() + across - high.X + 1) >> 1);
}

}  // namespace j2k
