// Chooses the MQ context of each decision from the sample's neighbours (ISO/IEC 15444-1 D.3).
//
// Each sample has two bytes, which its neighbours fill in as they become significant: one for zero
// coding and one for sign coding. A context is then a single look-up.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "j2k/codestream/geometry.h"
#include "j2k/pipeline/blocks/mq/mq_context.h"

namespace j2k {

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

// The bit in a sample's zero-coding byte for the significant neighbour at this offset.
constexpr std::uint8_t SignificanceBit(Point offset) {
    constexpr Rect kNeighbourhood{-1, -1, 3, 3};
    constexpr std::array<std::uint8_t, 9> kBits = {1, 2, 4, 8, 0, 16, 32, 64, 128};
    return kNeighbourhood.Contains(offset) ? kBits[kNeighbourhood.IndexOf(offset)] : 0;
}

inline constexpr Point kAbove{-1, 0};
inline constexpr Point kLeft{0, -1};
inline constexpr Point kRight{0, 1};
inline constexpr Point kBelow{1, 0};

// The same in its sign-coding byte: for each direct neighbour "significant", then "negative".
constexpr std::uint8_t SignBits(Point offset, bool negative) {
    constexpr std::array kDirect = {kAbove, kLeft, kRight, kBelow};
    const auto index = std::ranges::find(kDirect, offset) - kDirect.begin();
    return static_cast<std::uint8_t>((negative ? 0b11 : 0b01) << 2 * index);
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

using ContextTable = std::array<std::uint8_t, 256>;

constexpr ContextTable BuildZeroCodingTable(Orientation orientation) {
    ContextTable table{};
    for (unsigned byte = 0; byte < table.size(); ++byte) {
        const auto at = [byte](Point offset) { return int{(byte & SignificanceBit(offset)) != 0}; };
        const int h = at(kLeft) + at(kRight);
        const int v = at(kAbove) + at(kBelow);
        table[byte] = ZeroCodingContext(orientation, h, v, std::popcount(byte) - h - v);
    }
    return table;
}

inline constexpr std::array kZeroCodingTables = {
    BuildZeroCodingTable(Orientation::LL), BuildZeroCodingTable(Orientation::HL),
    BuildZeroCodingTable(Orientation::LH), BuildZeroCodingTable(Orientation::HH)};

// Tables D.2 and D.3. An entry is twice the context's distance from the first, plus the XOR bit.
constexpr ContextTable BuildSignCodingTable() {
    ContextTable table{};
    for (unsigned byte = 0; byte < table.size(); ++byte) {
        const auto at = [byte](Point offset) {
            const unsigned bits = byte & SignBits(offset, true);
            return (bits == SignBits(offset, false)) - (bits == SignBits(offset, true));
        };
        const int label = 3 * std::clamp(at(kLeft) + at(kRight), -1, 1) +
                          std::clamp(at(kAbove) + at(kBelow), -1, 1);
        table[byte] = label < 0 ? 1 - 2 * label : 2 * label;
    }
    return table;
}

inline constexpr auto kSignCodingTable = BuildSignCodingTable();

}  // namespace j2k
