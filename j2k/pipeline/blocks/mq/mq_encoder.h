// Writes codeword segments with the MQ encoder (ISO/IEC 15444-1 C.2) or as raw bits (D.6), and
// finds where each coding pass can be cut off. The caller owns the bytes and keeps room in them.
#pragma once

#include <algorithm>
#include <bit>

#include "j2k/pipeline/blocks/branch_free.h"
#include "j2k/pipeline/blocks/mq/mq_context.h"

namespace j2k {

// The encoder steps one slot on for a decision of 1, so the odd slots are the less probable ones.
constexpr MqTable BuildMqEncoderTable() {
    return BuildMqTable([](unsigned slot) { return slot % 2 == 1; });
}

inline constexpr MqTable MqEncoderTable = BuildMqEncoderTable();

// The state of the coder at the end of one coding pass. Those of one segment form a chain.
class PassSegment {
public:
    // A pass borrows these as a value, which the compiler keeps in the processor's registers.
    struct Registers {
        std::uint32_t A = 0;
        std::uint32_t C = 0;
        int CT = 0;                    // Bits until the next byte is due.
        std::uint32_t T = 0;           // The byte held back for a carry, or being filled.
        std::uint8_t* Next = nullptr;  // Where T goes.

        void Encode(unsigned decision, MqContext& context);
        void EncodeUniform2(unsigned decisions);
        void EncodeZeros(unsigned count, MqContext& context);
        void ByteOut();
        void PutRawBit(unsigned bit);
    };

    // An MQ segment borrows the byte in front of `start` until it is terminated.
    void Start(std::uint8_t* start, bool mq);
    void ContinueFrom(PassSegment& previous);
    // Ends the segment, as short as it can be when `easy`, else predictably. Returns its end.
    std::uint8_t* Terminate(bool easy);

    // The bytes that this pass adds to its segment: an estimate until `final` is set.
    std::uint32_t GetLength(bool& final);
    int GetSegmentBytes() const { return static_cast<int>(registers_.Next - start_); }

    void Reset() { *this = {}; }
    void ResetChain();
    // Follows the code bytes to a new buffer. The old one must still exist.
    void Relocate(const std::uint8_t* oldBuffer, std::uint8_t* newBuffer);

    Registers LoadRegisters() const { return registers_; }
    void StoreRegisters(const Registers& registers) { registers_ = registers; }
    Registers LoadRawRegisters() const {
        return {0, 0, registers_.CT, registers_.T, registers_.Next};
    }
    void StoreRawRegisters(const Registers& registers) { registers_ = registers; }

    // For the odd decision outside a coding pass.
    void Encode(unsigned decision, MqContext& context) { registers_.Encode(decision, context); }
    void EncodeUniformOneZero() { registers_.EncodeUniform2(0b10); }
    void ByteOut() { registers_.ByteOut(); }
    void PutRawBit(unsigned bit) { registers_.PutRawBit(bit); }

private:
    // The bit of C that carries into T when a byte is due.
    static constexpr int kCarryBit = 27;

    void FlushMq();
    void FlushRaw(bool easy);
    void FindTruncationLength();
    int BitsBetween(const std::uint8_t* from, const std::uint8_t* to) const;
    void SkipDecidingBytes();
    bool DropTrailingMarkerPrefix();

    Registers registers_;
    std::uint8_t* start_ = nullptr;
    std::uint8_t savedByte_ = 0;
    bool mq_ = false;
    bool live_ = false;  // The newest pass of an open segment.
    bool lengthFinal_ = false;
    PassSegment* previous_ = nullptr;
    PassSegment* next_ = nullptr;
};

// CODEMPS, CODELPS and RENORME of C.2, folded into selections and one shift.
inline void PassSegment::Registers::Encode(unsigned decision, MqContext& context) {
    const MqContext current = context;
    const unsigned slot = current.FirstSlot() + decision;
    const std::uint32_t qe = current.Qe();
    // The top bit tells of an exchange. Inverted for the less probable symbol, it tells that the
    // lower sub-interval is coded.
    constexpr std::uint32_t kLower = 0x80000000;
    const std::uint32_t choice = (A - 2 * qe) ^ (0 - slot % 2);
    C = IfBelow(choice, kLower, C + qe, C);
    A = IfBelow(choice, kLower, A - qe, qe);
    context.Word = IfBelow(A, kMinInterval, MqEncoderTable[slot].Word, current.Word);
    int shift = LeadingZerosOfNonZero(A << kIntervalBits);
    A <<= shift;
    while (__builtin_expect(shift >= CT, false)) {
        shift -= CT;
        C <<= CT;
        ByteOut();
    }
    C <<= shift;
    CT -= shift;
}

inline void PassSegment::Registers::EncodeUniform2(unsigned decisions) {
    for (const unsigned decision : {decisions >> 1, decisions & 1}) {
        MqContext uniform = kUniformContext;
        Encode(decision, uniform);
    }
}

inline void PassSegment::Registers::EncodeZeros(unsigned count, MqContext& context) {
    for (; count > 0; --count) {
        if (context.Mps() == 0) {
            // Until A runs low, a more probable symbol only moves Qe from A to C.
            const unsigned skipped = std::min(count, (A - kMinInterval) / context.Qe());
            A -= skipped * context.Qe();
            C += skipped * context.Qe();
            count -= skipped;
            if (count == 0) return;
        }
        Encode(0, context);
    }
}

// No carry can enter a 0xFF: it stays in C and becomes the stuffed bit of the next byte.
inline void PassSegment::Registers::ByteOut() {
    if (T != 0xFF) {
        T += C >> kCarryBit;
        C &= (1u << kCarryBit) - 1;
    }
    *Next++ = static_cast<std::uint8_t>(T);
    CT = T == 0xFF ? 7 : 8;
    T = C >> (kCarryBit - CT);
    C &= (1u << (kCarryBit - CT)) - 1;
}

inline void PassSegment::Registers::PutRawBit(unsigned bit) {
    if (CT == 0) {
        *Next++ = static_cast<std::uint8_t>(T);
        CT = T == 0xFF ? 7 : 8;
        T = 0;
    }
    T = 2 * T + bit;
    --CT;
}

}  // namespace j2k
