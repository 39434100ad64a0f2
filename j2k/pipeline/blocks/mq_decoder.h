// Reads one codeword segment at a time, with the MQ decoder (ISO/IEC 15444-1 C.3) or as raw bits
// (D.6). A decoder belongs to one thread.
//
// A coding pass borrows the registers as a small value, which the compiler keeps in those of the
// processor, and hands them back when it ends.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <limits>

#include "j2k/pipeline/blocks/branch_free.h"
#include "j2k/pipeline/blocks/mq_context.h"

namespace j2k {

// Each entry holds the context after the more and after the less probable symbol.
constexpr MqTable BuildMqDecoderTable() {
    MqTable table;
    for (unsigned entry = 0; entry < table.size(); ++entry)
        table[entry] = {NextContext(entry, false), NextContext(entry, true)};
    return table;
}

inline constexpr MqTable MqDecoderTable = BuildMqDecoderTable();

class MqDecoder {
public:
    // The standard's 16-bit A and Chigh stand at the top of a machine word. Below Chigh lie CT bits
    // that were read ahead, so that bytes are fetched seldom and several at a time.
    using Word = std::size_t;
    static constexpr int kLookAheadBits = std::numeric_limits<Word>::digits - kIntervalBits;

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

        unsigned GetRawBit();
    };

    // The bytes written after a segment, so that no read needs a length test.
    static constexpr int kSentinelBytes = 2;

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
    // The next bits of the segment. A stuffed bit that is set has been added as a carry.
    struct Chunk {
        Word Bits = 0;
        int Count = 0;
    };

    Chunk ReadChunk();
    void ByteIn(Chunk& chunk);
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

inline void MqDecoder::ByteIn(Chunk& chunk) {
    const bool stuffed = bytes_.LastByte == 0xFF;
    const bool marker = stuffed && *bytes_.Next >= kFirstMarkerCode;
    if (!marker) bytes_.LastByte = *bytes_.Next++;
    bytesPastEnd_ += marker;
    const int count = stuffed && !marker ? 7 : 8;
    chunk = {(chunk.Bits << count) + bytes_.LastByte, chunk.Count + count};
}

inline MqDecoder::Chunk MqDecoder::ReadChunk() {
    Chunk chunk;
#pragma GCC unroll 1
    for (int i = 0; i < kLookAheadBits / 8; ++i) ByteIn(chunk);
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
    const unsigned lessProbable = (C < qe) != (rest < qe);
    A = IfBelow(C, qe, qe, rest);
    C = IfBelow(C, qe, C, C - qe);
    const MqContext next = MqDecoderTable[current.Entry()][lessProbable];
    context.Word = IfBelow(A, Word{kMinInterval} << kLookAheadBits, next.Word, current.Word);
    const int shift = LeadingZerosOfNonZero(A);
    A <<= shift;
    C <<= shift;
    CT -= shift;
    if (CT < 0) [[unlikely]]
        Refill();
    return current.Mps() ^ lessProbable;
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
            const Word slack = std::min(C, A - (Word{kMinInterval} << kLookAheadBits));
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

inline unsigned MqDecoder::RawRegisters::GetRawBit() {
    if (CT == 0) {
        const bool stuffed = LastByte == 0xFF;
        const bool marker = stuffed && *Next >= kFirstMarkerCode;
        if (!marker) LastByte = *Next++;
        CT = stuffed && !marker ? 7 : 8;
    }
    return LastByte >> --CT & 1;
}

}  // namespace j2k
