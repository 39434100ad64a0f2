// How the image appears to the sample pipeline: transposed first, then mirrored about zero.
#pragma once

#include "j2k/codestream/geometry.h"

namespace j2k {

struct Appearance {
    bool Transpose = false;
    bool VerticalFlip = false;
    bool HorizontalFlip = false;

    // For a Point, Size or Rect; the same in both directions.
    template <class T>
    constexpr T Turn(const T& value) const {
        return Transpose ? value.Transposed() : value;
    }

    constexpr Orientation Turn(Orientation band) const {
        return Transpose ? Transposed(band) : band;
    }

    constexpr Point Mirror(Point point) const {
        return {VerticalFlip ? -point.Y : point.Y, HorizontalFlip ? -point.X : point.X};
    }

    constexpr Rect Mirror(const Rect& rect) const {
        return {VerticalFlip ? 1 - rect.Y - rect.Height : rect.Y,
                HorizontalFlip ? 1 - rect.X - rect.Width : rect.X, rect.Height, rect.Width};
    }

    constexpr Point MapPointToApparent(Point point) const { return Mirror(Turn(point)); }
    constexpr Point MapPointToReal(Point point) const { return Turn(Mirror(point)); }
    constexpr Rect MapRectToApparent(const Rect& rect) const { return Mirror(Turn(rect)); }
    constexpr Rect MapRectToReal(const Rect& rect) const { return Turn(Mirror(rect)); }
};

}  // namespace j2k
