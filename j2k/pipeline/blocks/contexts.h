// Chooses the MQ context of each decision from the sample's neighbours (ISO/IEC 15444-1 D.3).
//
// Each column of a stripe has one context word with all that its four samples need to know:
//
//     bits  0..5   significance of rows -1..4 in the column to the left
//     bits  6..11  the same in this column
//     bits 12..17  the same in the column to the right
//     bits 18..23  signs of rows -1..4 in this column
//     bits 24..27  signs of rows 0..3 in the column to the left
//     bits 28..31  the same in the column to the right
//
// Shifted right by a row number, it shows that row where row 0 was: the sample's neighbourhood.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "j2k/codestream/geometry.h"
#include "j2k/pipeline/blocks/mq_context.h"

namespace j2k {

inline constexpr int kStripeRows = 4;

// Contexts 0 to 8 serve zero coding.
inline constexpr int kRunContext = 9;
inline constexpr int kFirstSignContext = 10;
inline constexpr int kFirstRefinementContext = 15;
using MqContexts = std::array<MqContext, 18>;

// Table D.7.
constexpr void ResetMqContexts(MqContexts& contexts) {
    contexts.fill(MqContext::InState(0, 0));
    contexts[0].SetState(4, 0);
    contexts[kRunContext].SetState(3, 0);
}

// The bits of a context word for a sample in `row` (-1 to 4), `across` (-1 to 1) columns away.
constexpr std::uint32_t SignificanceBit(int row, int across) {
    return 1u << (7 + 6 * across + row);
}

constexpr std::uint32_t SignBit(int row, int across) {
    if (across == 0) return 1u << (19 + row);
    return row < 0 || row >= kStripeRows ? 0 : 1u << (26 + 2 * across + row);
}

// Folds the three columns of three significance bits into nine bits.
constexpr unsigned ZeroCodingIndex(std::uint32_t neighbourhood) {
    const std::uint32_t significance = neighbourhood & 0b000111'000111'000111;
    return (significance | significance >> 9) & 0x1FF;
}

// Table D.1, from the numbers of significant horizontal, vertical and diagonal neighbours.
constexpr int ZeroCodingContext(Orientation orientation, int h, int v, int d) {
    if (orientation == Orientation::HH) {
        if (d >= 3) return 8;
        return d == 2 ? 6 + std::min(h + v, 1) : 3 * d + std::min(h + v, 2);
    }
    if (orientation == Orientation::HL) std::swap(h, v);
    if (h == 2) return 8;
    if (h == 1) return v > 0 ? 7 : 5 + std::min(d, 1);
    return v > 0 ? 2 + v : std::min(d, 2);
}

using ZeroCodingTable = std::array<std::uint8_t, 512>;

constexpr ZeroCodingTable BuildZeroCodingTable(Orientation orientation) {
    ZeroCodingTable table{};
    for (unsigned index = 0; index < table.size(); ++index) {
        const auto at = [index](int row, int across) {
            return int{(index & ZeroCodingIndex(SignificanceBit(row, across))) != 0};
        };
        table[index] = ZeroCodingContext(orientation, at(0, -1) + at(0, 1), at(-1, 0) + at(1, 0),
                                         at(-1, -1) + at(-1, 1) + at(1, -1) + at(1, 1));
    }
    return table;
}

inline constexpr std::array kZeroCodingTables = {
    BuildZeroCodingTable(Orientation::LL), BuildZeroCodingTable(Orientation::HL),
    BuildZeroCodingTable(Orientation::LH), BuildZeroCodingTable(Orientation::HH)};

// The significance and signs of the four direct neighbours.
inline constexpr std::uint32_t kSignNeighbours =
    SignificanceBit(-1, 0) | SignificanceBit(1, 0) | SignificanceBit(0, -1) |
    SignificanceBit(0, 1) | SignBit(-1, 0) | SignBit(1, 0) | SignBit(0, -1) | SignBit(0, 1);

// The product's top byte differs for each of the 256 combinations of those bits.
constexpr unsigned SignCodingIndex(std::uint32_t neighbourhood) {
    return (neighbourhood & kSignNeighbours) * 0x02020201u >> 24;
}

// Tables D.2 and D.3. An entry is twice the context's distance from the first, plus the XOR bit.
constexpr std::array<std::uint8_t, 256> BuildSignCodingTable() {
    std::array<std::uint8_t, 256> table{};
    std::uint32_t bits = 0;
    do {
        const auto at = [bits](int row, int across) {
            if (!(bits & SignificanceBit(row, across))) return 0;
            return bits & SignBit(row, across) ? -1 : 1;
        };
        const int label =
            3 * std::clamp(at(0, -1) + at(0, 1), -1, 1) + std::clamp(at(-1, 0) + at(1, 0), -1, 1);
        table[SignCodingIndex(bits)] = label < 0 ? 1 - 2 * label : 2 * label;
        bits = (bits - kSignNeighbours) & kSignNeighbours;  // The next subset.
    } while (bits != 0);
    return table;
}

inline constexpr auto kSignCodingTable = BuildSignCodingTable();

}  // namespace j2k
