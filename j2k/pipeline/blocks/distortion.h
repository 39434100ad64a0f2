// How much the squared error of a sample falls when one more of its bits is coded, estimated from
// the five bits below that one (ISO/IEC 15444-1 J.14.4). The unit is the squared value of the bit.
#pragma once

#include <array>
#include <cstdint>

namespace j2k {

inline constexpr int kFractionPlanes = 5;
inline constexpr int kFractionSteps = 1 << kFractionPlanes;
inline constexpr int kDistortionScale = 1 << 16;

// Each pair holds the usual table, then that for the last bit-plane of a reversible block, which
// leaves no error.
template <int Entries>
using DistortionTables = std::array<std::array<std::int32_t, Entries>, 2>;

// The scaled square of the distance between two values, both in fraction steps.
constexpr std::int32_t SquaredError(int value, int estimate) {
    return (value - estimate) * (value - estimate) * (kDistortionScale >> 2 * kFractionPlanes);
}

// By the fraction bits. The estimate moves from 0 to 1.5.
constexpr DistortionTables<kFractionSteps> InitSignificanceDistortionTables() {
    DistortionTables<kFractionSteps> tables{};
    for (int fraction = 0; fraction < kFractionSteps; ++fraction) {
        const int value = kFractionSteps + fraction;
        tables[1][fraction] = SquaredError(value, 0);
        tables[0][fraction] = tables[1][fraction] - SquaredError(fraction, kFractionSteps / 2);
    }
    return tables;
}

// By the coded bit and the fraction bits. The estimate moves from 1 to 0.5 or 1.5.
constexpr DistortionTables<2 * kFractionSteps> InitRefinementDistortionTables() {
    DistortionTables<2 * kFractionSteps> tables{};
    for (int value = 0; value < 2 * kFractionSteps; ++value) {
        const int fraction = value % kFractionSteps;
        tables[1][value] = SquaredError(value, kFractionSteps);
        tables[0][value] = tables[1][value] - SquaredError(fraction, kFractionSteps / 2);
    }
    return tables;
}

struct BlockEncoderTables {
    DistortionTables<kFractionSteps> Significance;
    DistortionTables<2 * kFractionSteps> Refinement;
};

constexpr BlockEncoderTables InitBlockEncoderTables() {
    return {InitSignificanceDistortionTables(), InitRefinementDistortionTables()};
}

inline constexpr BlockEncoderTables kDistortionTables = InitBlockEncoderTables();

}  // namespace j2k
