// What a sample that becomes significant sets in the context words around it.
//
// A context word holds one byte (see contexts.h) for each of the four samples in a stripe's column,
// top first in memory, so that a sample tells all its neighbours in a column with one OR.
#pragma once

#include "j2k/pipeline/blocks/contexts.h"

namespace j2k {

inline constexpr int kStripeRows = 4;

using ColumnBytes = std::array<std::uint8_t, kStripeRows>;

// For the column to the left, the sample's own and that to the right.
struct WordMarks {
    std::array<std::uint32_t, 3> Own;
    std::array<std::uint32_t, 3> Adjacent;  // In the stripe above row 0, or below the other rows.
};

// Rows 1 and 2 mark the stripe below with zeros, which is cheaper than a branch.
struct RowMarks {
    WordMarks Significance;
    std::array<WordMarks, 2> Sign;
};

// `bitsFor(offset)` is what a neighbour notes of a sample at that offset from it.
template <class BitsFor>
constexpr WordMarks BuildWordMarks(int row, bool causal, BitsFor bitsFor) {
    const auto word = [&](int top, int column) {
        ColumnBytes bytes{};
        for (int i = 0; i < kStripeRows; ++i) bytes[i] = bitsFor(Point{row - top - i, -column});
        return causal && top < 0 ? 0 : std::bit_cast<std::uint32_t>(bytes);
    };
    const int top = row == 0 ? -kStripeRows : kStripeRows;
    return {{word(0, -1), word(0, 0), word(0, 1)}, {word(top, -1), word(top, 0), word(top, 1)}};
}

using StripeMarks = std::array<RowMarks, kStripeRows>;

// With vertically causal contexts, no stripe learns of the one below it (ISO/IEC 15444-1 D.7).
constexpr StripeMarks BuildStripeMarks(bool causal) {
    StripeMarks marks{};
    for (int row = 0; row < kStripeRows; ++row) {
        marks[row].Significance = BuildWordMarks(row, causal, SignificanceBit);
        for (const bool negative : {false, true}) {
            marks[row].Sign[negative] = BuildWordMarks(
                row, causal, [=](Point offset) { return SignBits(offset, negative); });
        }
    }
    return marks;
}

inline constexpr StripeMarks kMarks = BuildStripeMarks(false);
inline constexpr StripeMarks kCausalMarks = BuildStripeMarks(true);

}  // namespace j2k
