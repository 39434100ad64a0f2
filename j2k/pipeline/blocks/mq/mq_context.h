// The adaptive probability states that the MQ decoder and encoder share (ISO/IEC 15444-1 Annex C).
#pragma once

#include <array>
#include <cstdint>

namespace j2k {

struct MqState {
    std::uint16_t Qe;
    std::uint8_t NextMps;
    std::uint8_t NextLps;
};

// Table C.2.
inline constexpr std::array<MqState, 47> kMqStates = {{
    {0x5601, 1, 1},   {0x3401, 2, 6},   {0x1801, 3, 9},   {0x0AC1, 4, 12},  {0x0521, 5, 29},
    {0x0221, 38, 33}, {0x5601, 7, 6},   {0x5401, 8, 14},  {0x4801, 9, 14},  {0x3801, 10, 14},
    {0x3001, 11, 17}, {0x2401, 12, 18}, {0x1C01, 13, 20}, {0x1601, 29, 21}, {0x5601, 15, 14},
    {0x5401, 16, 14}, {0x5101, 17, 15}, {0x4801, 18, 16}, {0x3801, 19, 17}, {0x3401, 20, 18},
    {0x3001, 21, 19}, {0x2801, 22, 19}, {0x2401, 23, 20}, {0x2201, 24, 21}, {0x1C01, 25, 22},
    {0x1801, 26, 23}, {0x1601, 27, 24}, {0x1401, 28, 25}, {0x1201, 29, 26}, {0x1101, 30, 27},
    {0x0AC1, 31, 28}, {0x09C1, 32, 29}, {0x08A1, 33, 30}, {0x0521, 34, 31}, {0x0441, 35, 32},
    {0x02A1, 36, 33}, {0x0221, 37, 34}, {0x0141, 38, 35}, {0x0111, 39, 36}, {0x0085, 40, 37},
    {0x0049, 41, 38}, {0x0025, 42, 39}, {0x0015, 43, 40}, {0x0009, 44, 41}, {0x0005, 45, 42},
    {0x0001, 45, 43}, {0x5601, 46, 46},
}};

inline constexpr int kUniformState = 46;

// Both coders renormalise to keep the 16-bit interval at or above this.
inline constexpr std::uint32_t kMinInterval = 0x8000;
inline constexpr int kIntervalBits = 16;

// A byte after 0xFF carries seven bits. From this value on, the pair is a marker instead.
inline constexpr std::uint32_t kFirstMarkerCode = 0x90;

// The coders' tables have an entry of this many slots for each state and more probable symbol
// (MPS). The number is odd so that an entry's first slot is odd or even like its MPS.
inline constexpr unsigned kSlotsPerEntry = 3;

struct MqContext {
    // Qe in the low half, and in the high half the first slot of the table entry.
    std::uint32_t Word = 0;

    static constexpr MqContext InState(int state, unsigned mps) {
        return {kSlotsPerEntry * (2 * state + mps) << kIntervalBits | kMqStates[state].Qe};
    }
    constexpr void SetState(int state, unsigned mps) { *this = InState(state, mps); }
    constexpr void SetDecoderState(int state, unsigned mps) { SetState(state, mps); }

    constexpr std::uint32_t Qe() const { return Word & 0xFFFF; }
    constexpr unsigned FirstSlot() const { return Word >> kIntervalBits; }
    constexpr unsigned Mps() const { return FirstSlot() % 2; }
};

inline constexpr MqContext kUniformContext = MqContext::InState(kUniformState, 0);

// What a context becomes when a decision makes the coder renormalise.
using MqTable = std::array<MqContext, kSlotsPerEntry * 2 * kMqStates.size()>;

// `isLessProbable(slot)` tells which of its entry's two transitions a slot stands for.
constexpr MqTable BuildMqTable(bool (*isLessProbable)(unsigned slot)) {
    MqTable table;
    for (unsigned slot = 0; slot < table.size(); ++slot) {
        const int index = slot / kSlotsPerEntry / 2;
        const unsigned mps = slot / kSlotsPerEntry % 2;
        const MqState& state = kMqStates[index];
        const bool switches = state.Qe == kUniformContext.Qe() && index != kUniformState;
        table[slot] = isLessProbable(slot) ? MqContext::InState(state.NextLps, mps ^ switches)
                                           : MqContext::InState(state.NextMps, mps);
    }
    return table;
}

}  // namespace j2k
