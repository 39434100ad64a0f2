// Between the samples of a subband and the block coder's sign-magnitude words (Annex E).
#pragma once

#include <bit>
#include <cmath>

#include "j2k/pipeline/subbands/block_stripe.h"

namespace j2k {

using Coefficients = Plane<std::uint32_t>;

// `shift` is the bit of a word that has the value 1.
template <class Sample>
void DequantizeIntegers(Coefficients from, Plane<Sample> to, Size size, int shift) {
    for (int y = 0; y < size.Height; ++y) {
        const std::uint32_t* __restrict words = from.Row(y);
        Sample* __restrict samples = to.Row(y);
        for (int x = 0; x < size.Width; ++x) {
            // The bits below the shift are dropped, which rounds towards zero: with a shift of 4,
            // the word 0x80000058 gives -5. The shift must not be negative, which
            // SubbandReader::Dequantize checks for integer kinds.
            const auto magnitude = static_cast<std::int32_t>((words[x] & ~kSignBit) >> shift);
            const std::int32_t value = words[x] & kSignBit ? -magnitude : magnitude;
            // Sixteen-bit samples saturate, since a value that wrapped could change its sign.
            samples[x] = sizeof(Sample) == 2 ? Saturate16(value) : static_cast<Sample>(value);
        }
    }
}

// The magnitude is converted as a signed integer, which it fits once the sign bit is cleared. The
// sign is then ORed into the float without a branch, so `factor` must not be negative, and a word
// with nothing but the sign bit becomes -0.
inline float Dequantized(std::uint32_t word, float factor) {
    const float magnitude =
        static_cast<float>(static_cast<std::int32_t>(word & ~kSignBit)) * factor;
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) | (word & kSignBit));
}

inline void DequantizeFloats(Coefficients from, Plane<float> to, Size size, float factor) {
    for (int y = 0; y < size.Height; ++y) {
        const std::uint32_t* __restrict words = from.Row(y);
        float* __restrict samples = to.Row(y);
        for (int x = 0; x < size.Width; ++x) samples[x] = Dequantized(words[x], factor);
    }
}

inline void DequantizeBlock16(Coefficients from, Plane<std::int16_t> to, Size size, float factor) {
    for (int y = 0; y < size.Height; ++y) {
        const std::uint32_t* __restrict words = from.Row(y);
        std::int16_t* __restrict samples = to.Row(y);
        for (int x = 0; x < size.Width; ++x) {
            const float value = Dequantized(words[x], factor);
            // Adding a half with the sign of the value makes the truncating cast round halves away
            // from zero: 2.5 gives 3 and -2.5 gives -3. The clamp has to come before the cast,
            // which is undefined for a float outside the integer's range.
            samples[x] = static_cast<std::int16_t>(
                ClampFloat(value + std::copysign(0.5f, value), INT16_MIN, INT16_MAX));
        }
    }
}

// Both quantisers return the OR of all magnitudes.

template <class Sample>
std::uint32_t QuantizeIntegers(Plane<Sample> from, Coefficients to, Size size, int shift) {
    std::uint32_t all = 0;
    for (int y = 0; y < size.Height; ++y) {
        const Sample* __restrict samples = from.Row(y);
        std::uint32_t* __restrict words = to.Row(y);
        for (int x = 0; x < size.Width; ++x) {
            const std::int32_t value = samples[x];
            const std::uint32_t magnitude = static_cast<std::uint32_t>(std::abs(value)) << shift;
            // The sign is the top bit of the two's complement value, so -5 with a shift of 4
            // becomes 0x80000050.
            words[x] = magnitude | (static_cast<std::uint32_t>(value) & kSignBit);
            all |= magnitude;
        }
    }
    // EncodeBlock takes one from the count of leading zeros, which needs the sign bit to be clear
    // here.
    return all & ~kSignBit;
}

// The bits below the quantisation index keep its fraction, for the block coder's error estimates.
template <class Sample>
std::uint32_t QuantizeReals(Plane<Sample> from, Coefficients to, Size size, float factor) {
    // The largest float below 2^31, so that the cast to a signed integer stays defined.
    constexpr float kLargest = 0x1.fffffep30f;
    std::uint32_t all = 0;
    for (int y = 0; y < size.Height; ++y) {
        const Sample* __restrict samples = from.Row(y);
        std::uint32_t* __restrict words = to.Row(y);
        for (int x = 0; x < size.Width; ++x) {
            const float value = samples[x];
            const float scaled = std::abs(value) * factor;
            // A NaN fails the comparison and becomes kLargest as well. With a step of 0.5 and a
            // shift of 4 the factor is 32, so -1.3 scales to 41.6 and is stored as 41: index 2
            // with a fraction of 9/16.
            const auto magnitude = static_cast<std::uint32_t>(
                static_cast<std::int32_t>(scaled < kLargest ? scaled : kLargest));
            words[x] = magnitude | (std::bit_cast<std::uint32_t>(value) & kSignBit);
            all |= magnitude;
        }
    }
    return all;
}

}  // namespace j2k
