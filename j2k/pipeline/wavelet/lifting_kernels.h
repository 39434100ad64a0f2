// The row loops of the wavelet transforms. A lifting step adds to each sample a function of two
// neighbours; across a row, those are the same row twice, one sample apart.
#pragma once

#include "j2k/codestream/wavelet_kernel.h"
#include "j2k/pipeline/rows/sample_line.h"

namespace j2k {

// Adds or takes away (Multiplier * (a + b) + half) >> Shift. The multiplier is 1 or -1.
struct IntegerStep {
    int Multiplier = 1;
    int Shift = 1;
    bool Undo = false;

    // Damaged data may overflow, so the sums wrap.
    std::int32_t Apply(std::int32_t x, std::int32_t a, std::int32_t b) const {
        const auto negateIf = [](bool negate, std::uint32_t value) {
            const std::uint32_t mask = negate ? ~0u : 0;
            return (value ^ mask) - mask;
        };
        const std::uint32_t sum = negateIf(Multiplier < 0, static_cast<std::uint32_t>(a) + b);
        const std::int32_t update = static_cast<std::int32_t>(sum + (1 << (Shift - 1))) >> Shift;
        return static_cast<std::int32_t>(x + negateIf(Undo, update));
    }
};

inline void LiftFloat(float* __restrict x, const float* a, const float* b, int count,
                      float coefficient) {
    for (int i = 0; i < count; ++i) x[i] += coefficient * (a[i] + b[i]);
}

inline void LiftInt32(std::int32_t* __restrict x, const std::int32_t* a, const std::int32_t* b,
                      int count, IntegerStep step) {
    for (int i = 0; i < count; ++i) x[i] = step.Apply(x[i], a[i], b[i]);
}

inline void LiftInt16(std::int16_t* __restrict x, const std::int16_t* a, const std::int16_t* b,
                      int count, IntegerStep step) {
    for (int i = 0; i < count; ++i) x[i] = Saturate16(step.Apply(x[i], a[i], b[i]));
}

inline void LiftFixed16(std::int16_t* __restrict x, const std::int16_t* a, const std::int16_t* b,
                        int count, LiftingStep step) {
    // Half the fraction keeps the product within 32 bits.
    const int fraction = step.Fraction / 2;
    const int shift = 15 + step.Doublings;
    for (int i = 0; i < count; ++i) {
        const int sum = a[i] + b[i];
        x[i] = Saturate16(x[i] + sum * step.IntegerPart +
                          ((sum * fraction + (1 << (shift - 1))) >> shift));
    }
}

// `first` supplies, or receives, the samples at even positions of the row.

template <class T>
void Interleave(const T* first, const T* second, T* __restrict row, int count) {
    for (int i = 0; i < count / 2; ++i) {
        row[2 * i] = first[i];
        row[2 * i + 1] = second[i];
    }
    if (count & 1) row[count - 1] = first[count / 2];
}

template <class T>
void Deinterleave(const T* row, T* __restrict first, T* __restrict second, int count) {
    for (int i = 0; i < count / 2; ++i) {
        first[i] = row[2 * i];
        second[i] = row[2 * i + 1];
    }
    if (count & 1) first[count / 2] = row[count - 1];
}

// Multiplies by 2^shift. A negative shift rounds to the nearest.
inline void Shift16(std::int16_t* x, int count, int shift) {
    const int up = std::clamp(shift, 0, 15);
    const int down = std::clamp(-shift, 0, 16);
    for (int i = 0; i < count; ++i) x[i] = Saturate16(((x[i] << up) + (1 << down >> 1)) >> down);
}

}  // namespace j2k
