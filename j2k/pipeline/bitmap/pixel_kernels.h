// The row loops between samples and pixels. Samples become planes of bytes or words first, and
// those are then woven into pixels, so that every loop is simple enough for vectors.
#pragma once

#include <algorithm>
#include <cstdint>

#include "j2k/pipeline/rows/sample_line.h"

namespace j2k {

// Takes samples of `bits` bits, centred on zero, to the top `kept` bits of an unsigned number of
// `outBits`, rounding to the nearest.
class DepthChange {
public:
    DepthChange(int bits, int kept, int outBits)
        : down_(bits - kept),
          up_(outBits - kept),
          bias_((1 << bits >> 1) + (1 << down_ >> 1)),
          top_((1 << bits) - 1) {}

    // The samples that do not overflow.
    int Lowest() const { return -bias_; }
    int Highest() const { return top_ - bias_; }

    int operator()(int sample) const { return (sample + bias_) >> down_ << up_; }

private:
    int down_;
    int up_;
    int bias_;
    int top_;
};

template <class Sample, class Out>
void ReduceIntegers(const Sample* from, Out* __restrict to, int count, DepthChange change) {
    for (int i = 0; i < count; ++i) {
        to[i] =
            static_cast<Out>(change(std::clamp<int>(from[i], change.Lowest(), change.Highest())));
    }
}

inline void Int32RowToBytes(const std::int32_t* from, std::uint8_t* to, int count, int precision) {
    ReduceIntegers(from, to, count, {precision, std::min(precision, 8), 8});
}

inline void Int16RowToBytes(const std::int16_t* from, std::uint8_t* to, int count, int precision) {
    ReduceIntegers(from, to, count, {precision, std::min(precision, 8), 8});
}

inline void Fixed16RowToBytes(const std::int16_t* from, std::uint8_t* to, int count,
                              int precision) {
    ReduceIntegers(from, to, count, {kFractionBits, std::min(precision, 8), 8});
}

inline void FloatRowToBytes(const float* from, std::uint8_t* __restrict to, int count,
                            int precision) {
    const DepthChange change(16, std::min(precision, 8), 8);
    const auto low = static_cast<float>(change.Lowest());
    const auto high = static_cast<float>(change.Highest());
    for (int i = 0; i < count; ++i) {
        to[i] = static_cast<std::uint8_t>(
            change(static_cast<int>(ClampFloat(from[i] * 65536, low, high))));
    }
}

inline void Int32RowToWords(const std::int32_t* from, std::uint16_t* to, int count, int precision) {
    ReduceIntegers(from, to, count, {precision, precision, 16});
}

inline void FloatRowToWords(const float* from, std::uint16_t* __restrict to, int count,
                            int precision) {
    const auto range = static_cast<float>(1 << precision);
    for (int i = 0; i < count; ++i) {
        const float value = ClampFloat(from[i] * range + (range + 1) / 2, 0, range - 1);
        to[i] = static_cast<std::uint16_t>(static_cast<int>(value) << (16 - precision));
    }
}

// The top 12 bits of each word.
inline void WordsToPacked12(const std::uint16_t* words, std::uint8_t* __restrict to, int count) {
    for (int i = 0; i < count / 2; ++i) {
        const int a = words[2 * i] >> 4;
        const int b = words[2 * i + 1] >> 4;
        to[3 * i] = static_cast<std::uint8_t>(a);
        to[3 * i + 1] = static_cast<std::uint8_t>(a >> 8 | b << 4);
        to[3 * i + 2] = static_cast<std::uint8_t>(b >> 4);
    }
    if (count & 1) {
        to[count / 2 * 3] = static_cast<std::uint8_t>(words[count - 1] >> 4);
        to[count / 2 * 3 + 1] = static_cast<std::uint8_t>(words[count - 1] >> 12);
    }
}

// Into the low 12 bits of each word.
inline void Packed12ToWords(const std::uint8_t* from, std::uint16_t* __restrict words, int count) {
    const auto first = [&](int i) {
        return static_cast<std::uint16_t>(from[3 * i] | (from[3 * i + 1] & 15) << 8);
    };
    for (int i = 0; i < count / 2; ++i) {
        words[2 * i] = first(i);
        words[2 * i + 1] = static_cast<std::uint16_t>(from[3 * i + 1] >> 4 | from[3 * i + 2] << 4);
    }
    if (count & 1) words[count - 1] = first(count / 2);
}

// Plane k, which starts `k * planeStep` bytes in, holds byte k of each pixel.

template <int Planes>
void WeavePlanes(const std::uint8_t* planes, std::ptrdiff_t planeStep,
                 std::uint8_t* __restrict pixels, int count) {
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < Planes; ++k) pixels[Planes * i + k] = planes[k * planeStep + i];
    }
}

inline void SplitBgr(const std::uint8_t* pixels, std::uint8_t* __restrict b,
                     std::uint8_t* __restrict g, std::uint8_t* __restrict r, int count) {
    for (int i = 0; i < count; ++i) {
        b[i] = pixels[3 * i];
        g[i] = pixels[3 * i + 1];
        r[i] = pixels[3 * i + 2];
    }
}

// U comes from the first pixel of a pair, and V from the second.
inline void WeaveUyvy(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v,
                      std::uint8_t* __restrict pixels, int count) {
    for (int i = 0; i < count / 2; ++i) {
        pixels[4 * i] = u[2 * i];
        pixels[4 * i + 1] = y[2 * i];
        pixels[4 * i + 2] = v[2 * i + 1];
        pixels[4 * i + 3] = y[2 * i + 1];
    }
}

// Unsigned samples of `precision` bits, centred on zero and multiplied by `unit`.
template <class In, class Sample>
void LevelShift(const In* from, Sample* __restrict to, int count, int precision, Sample unit) {
    const int centre = 1 << (precision - 1);
    for (int i = 0; i < count; ++i) {
        to[i] = static_cast<Sample>(static_cast<Sample>(from[i] - centre) * unit);
    }
}

}  // namespace j2k
