// Reads one codeword segment at a time, with the MQ decoder (ISO/IEC 15444-1 C.3) or as raw bits
// (D.6). A decoder belongs to one thread.
//
// A coding pass borrows the registers as a small value, which the compiler keeps in those of the
// processor, and hands them back when it ends.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>

#include "j2k/pipeline/blocks/branch_free.h"
#include "j2k/pipeline/blocks/mq/mq_context.h"

namespace j2k {

// The decoder steps one slot on for the lower sub-interval, which is that of the less probable
// symbol, and one for an exchange, which swaps the two. The slot's parity is then the decision.
constexpr MqTable BuildMqDecoderTable() {
    return BuildMqTable([](unsigned slot) { return slot % kSlotsPerEntry == 1; });
}

inline constexpr MqTable MqDecoderTable = BuildMqDecoderTable();

class MqDecoder {
public:
    // The standard's 16-bit A and Chigh stand at the top of a machine word. Below Chigh lie CT bits
    // that were read ahead, so that bytes are fetched seldom and several at a time.
    using Word = std::size_t;
    static constexpr int kLookAheadBits = std::numeric_limits<Word>::digits - kIntervalBits;
    static constexpr Word kMinA = Word{kMinInterval} << kLookAheadBits;

    struct Registers {
        Word A = 0;
        Word C = 0;
        int CT = 0;
        MqDecoder* Source = nullptr;

        unsigned Decode(MqContext& context);
        unsigned DecodeUniform2();
        // Decodes up to `limit` decisions, stopping after a 1. Returns the number of zeros.
        unsigned DecodeZeros(MqContext& context, unsigned limit);
        void Refill();
    };

    struct RawRegisters {
        const std::uint8_t* Next = nullptr;
        std::uint32_t LastByte = 0;
        int CT = 0;

        int NextByte();
        unsigned GetRawBit();
    };

    // A segment needs this many bytes of memory after it, so that no read needs a length test.
    // The first two hold a sentinel until Finish restores them.
    static constexpr int kSlackBytes = 1 + sizeof(Word);

    void Clear() { start_ = nullptr; }
    void Start(std::uint8_t* bytes, std::size_t length, bool mq);
    // With `checkTermination`, tells whether the segment was terminated predictably (D.4.2).
    bool Finish(bool checkTermination);

    Registers LoadRegisters() { return {a_, c_, bytes_.CT, this}; }
    void StoreRegisters(const Registers& registers) {
        a_ = registers.A;
        c_ = registers.C;
        bytes_.CT = registers.CT;
    }
    RawRegisters LoadRawRegisters() const { return bytes_; }
    void StoreRawRegisters(const RawRegisters& registers) { bytes_ = registers; }

    // For the odd decision outside a coding pass.
    unsigned Decode(MqContext& context);
    unsigned DecodeUniform2();
    unsigned GetRawBit() { return bytes_.GetRawBit(); }

private:
    static constexpr int kSentinelBytes = 2;

    // The next bits of the segment. A stuffed bit that is set has been added as a carry.
    struct Chunk {
        Word Bits = 0;
        int Count = 0;
    };

    static Word FromBigEndian(Word word) {
        if constexpr (std::endian::native == std::endian::big) return word;
        return static_cast<Word>(sizeof word == 8 ? __builtin_bswap64(word)
                                                  : __builtin_bswap32(word));
    }

    Chunk ReadChunk();
    void ByteIn(Chunk& chunk);
    // Of the bits that the MQ decoder has taken into the upper half of C, those of the 0xFF bytes
    // that it made up for a marker or past the end. Bits read ahead do not count.
    int GetMadeUpBits() const;
    bool EndsPredictably() const;
    bool EndsInFillPattern();

    Word a_ = 0;
    Word c_ = 0;
    RawRegisters bytes_;
    int bytesPastEnd_ = 0;
    std::uint8_t* start_ = nullptr;
    std::size_t length_ = 0;
    bool mq_ = false;
    std::array<std::uint8_t, kSentinelBytes> savedBytes_{};
};

// Moves on to the next byte, or stays on a marker's 0xFF. Returns the number of bits that it holds.
inline int MqDecoder::RawRegisters::NextByte() {
    const bool stuffed = LastByte == 0xFF;
    if (stuffed && *Next >= kFirstMarkerCode) return 8;
    LastByte = *Next++;
    return stuffed ? 7 : 8;
}

inline unsigned MqDecoder::RawRegisters::GetRawBit() {
    if (CT == 0) CT = NextByte();
    return LastByte >> --CT & 1;
}

inline void MqDecoder::ByteIn(Chunk& chunk) {
    const std::uint8_t* before = bytes_.Next;
    const int count = bytes_.NextByte();
    bytesPastEnd_ += bytes_.Next == before;
    chunk = {(chunk.Bits << count) + bytes_.LastByte, chunk.Count + count};
}

inline MqDecoder::Chunk MqDecoder::ReadChunk() {
    constexpr Word kEachByte = ~Word{0} / 0xFF;
    Word ahead = 0;
    std::memcpy(&ahead, bytes_.Next, sizeof ahead);
    const bool holdsFf = (~ahead - kEachByte) & ahead & kEachByte * 0x80;
    if (!holdsFf && bytes_.LastByte != 0xFF) [[likely]] {
        bytes_.Next += kLookAheadBits / 8;
        return {FromBigEndian(ahead) >> kIntervalBits, kLookAheadBits};
    }
    // On a marker or past the end, each byte to come is made up of eight 1-bits.
    if (bytes_.LastByte == 0xFF && *bytes_.Next >= kFirstMarkerCode) {
        bytesPastEnd_ += kLookAheadBits / 8;
        return {(Word{1} << kLookAheadBits) - 1, kLookAheadBits};
    }
    Chunk chunk;
    while (chunk.Count <= kLookAheadBits - 8) ByteIn(chunk);
    return chunk;
}

inline void MqDecoder::Registers::Refill() {
    const Chunk chunk = Source->ReadChunk();
    CT += chunk.Count;
    C += chunk.Bits << (kLookAheadBits - CT);
}

// DECODE of C.3.2 with both exchanges and RENORMD folded into selections and one shift.
inline unsigned MqDecoder::Registers::Decode(MqContext& context) {
    const MqContext current = context;
    const Word qe = Word{current.Word} << kLookAheadBits;
    const Word rest = A - qe;
    const unsigned slot = current.FirstSlot() + (rest < qe) + (C < qe);
    A = IfBelow(C, qe, qe, rest);
    C = IfBelow(C, qe, C, C - qe);
    context.Word = IfBelow(A, kMinA, MqDecoderTable[slot].Word, current.Word);
    const int shift = LeadingZerosOfNonZero(A);
    A <<= shift;
    C <<= shift;
    CT -= shift;
    if (CT < 0) [[unlikely]] {
        Refill();
    }
    return slot % 2;
}

inline unsigned MqDecoder::Registers::DecodeUniform2() {
    MqContext uniform = kUniformContext;
    const unsigned first = Decode(uniform);
    uniform = kUniformContext;
    return 2 * first + Decode(uniform);
}

inline unsigned MqDecoder::Registers::DecodeZeros(MqContext& context, unsigned limit) {
    for (unsigned zeros = 0;;) {
        if (context.Mps() == 0) {
            // Until A or C runs low, a more probable symbol only takes Qe off both.
            const Word slack = std::min(C, A - kMinA);
            const unsigned room = static_cast<unsigned>(slack >> kLookAheadBits) / context.Qe();
            const unsigned skipped = std::min(room, limit - zeros);
            const Word step = Word{skipped * context.Qe()} << kLookAheadBits;
            A -= step;
            C -= step;
            zeros += skipped;
        }
        if (zeros == limit || Decode(context) || ++zeros == limit) return zeros;
    }
}

}  // namespace j2k
