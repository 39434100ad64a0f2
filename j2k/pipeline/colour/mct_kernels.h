// The row loops of the multi-component transforms (Annex G). Each works in place on three rows,
// which hold R, G and B on one side and Y, Cb and Cr on the other.
#pragma once

#include <array>

#include "j2k/pipeline/rows/sample_line.h"

namespace j2k {

template <class T>
using Triple = std::array<T, 3>;

template <class T, Triple<T> (*Transform)(T, T, T)>
void TransformRows(T* __restrict row0, T* __restrict row1, T* __restrict row2, int count) {
    for (int i = 0; i < count; ++i) {
        const Triple<T> result = Transform(row0[i], row1[i], row2[i]);
        row0[i] = result[0];
        row1[i] = result[1];
        row2[i] = result[2];
    }
}

template <class T>
Triple<T> ForwardRct(T r, T g, T b) {
    return {static_cast<T>((r + 2 * g + b) >> 2), static_cast<T>(b - g), static_cast<T>(r - g)};
}

// Damaged data may overflow, so the sums wrap.
inline Triple<std::int32_t> InverseRct(std::int32_t y, std::int32_t cb, std::int32_t cr) {
    const auto add = [](std::uint32_t a, std::uint32_t b) {
        return static_cast<std::int32_t>(a + b);
    };
    const std::int32_t g = add(y, -(add(cb, cr) >> 2));
    return {add(cr, g), g, add(cb, g)};
}

inline Triple<std::int16_t> InverseRct16(std::int16_t y, std::int16_t cb, std::int16_t cr) {
    const auto [r, g, b] = InverseRct(y, cb, cr);
    return {Saturate16(r), Saturate16(g), Saturate16(b)};
}

inline Triple<float> ForwardIct(float r, float g, float b) {
    const float y = 0.587f * g + 0.299f * r + 0.114f * b;
    return {y, (b - y) * 0.5643341f, (r - y) * 0.7132668f};
}

inline Triple<float> InverseIct(float y, float cb, float cr) {
    return {y + 1.402f * cr, y - 0.71413624f * cr - 0.34413627f * cb, y + 1.772f * cb};
}

inline Triple<std::int32_t> InverseIctOfIntegers(std::int32_t y, std::int32_t cb, std::int32_t cr) {
    const auto truncate = [](float x) {
        return static_cast<std::int32_t>(ClampFloat(x, -0x1p30f, 0x1p30f));
    };
    const auto [r, g, b] =
        InverseIct(static_cast<float>(y), static_cast<float>(cb), static_cast<float>(cr));
    return {truncate(r), truncate(g), truncate(b)};
}

// The coefficients have 14 fraction bits.
inline Triple<std::int16_t> ForwardIct16(std::int16_t r, std::int16_t g, std::int16_t b) {
    const auto round = [](int x) { return static_cast<std::int16_t>((x + (1 << 13)) >> 14); };
    const std::int16_t y = round(1868 * b + 9617 * g + 4899 * r);
    return {y, round((b - y) * 9246), round((r - y) * 11686)};
}

// Each coefficient is a whole number and a 16-bit fraction.
inline Triple<std::int16_t> InverseIct16(std::int16_t y, std::int16_t cb, std::int16_t cr) {
    const auto times = [](int x, int fraction) { return (x * fraction + (1 << 15)) >> 16; };
    return {Saturate16(y + cr + times(cr, 26345)),
            Saturate16(y - cr + times(cr, 18734) + times(cb, -22553)),
            Saturate16(y + 2 * cb + times(cb, -14942))};
}

}  // namespace j2k
