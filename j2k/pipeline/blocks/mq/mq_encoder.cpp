#include "j2k/pipeline/blocks/mq/mq_encoder.h"

namespace j2k {
namespace {

// INITENC: three spacer bits and the first byte lie between the interval and the carry.
constexpr int kInitialCount = 12;

// T and the bits of C reach this far, so later bytes cannot change where a pass is cut.
constexpr int kDecidingBytes = 5;

// A pass may end before the 0xFF 0x7F pairs that a decoder makes up for itself, but an
// arithmetically coded one no further back than leaves the decoder this many made-up bits to take
// in. The bytes that this keeps are few, and they keep our streams as they have always been
// written.
constexpr int kMaxMadeUpBits = 256;

}  // namespace

void PassSegment::Start(std::uint8_t* start, bool mq) {
    Reset();
    start_ = start;
    mq_ = mq;
    live_ = true;
    if (mq) {
        registers_ = {.A = kMinInterval, .CT = kInitialCount, .Next = start - 1};
        savedByte_ = start[-1];
    } else {
        registers_ = {.CT = 8, .Next = start};
    }
}

void PassSegment::ContinueFrom(PassSegment& previous) {
    *this = previous;
    previous_ = &previous;
    previous.next_ = this;
    previous.live_ = false;
}

std::uint8_t* PassSegment::Terminate(bool easy) {
    const Registers unflushed = registers_;
    mq_ ? FlushMq() : FlushRaw(easy);
    live_ = false;
    if (easy) {
        // The flushed bytes stay in the buffer, where the search finds how many are needed.
        registers_ = unflushed;
    } else {
        DropTrailingMarkerPrefix();
        lengthFinal_ = true;
    }
    for (PassSegment* pass = this; pass; pass = pass->previous_) {
        if (!pass->lengthFinal_) pass->FindTruncationLength();
    }
    return registers_.Next;
}

// D.4.2: the bits of C down to the top of the interval, which 1-bits then cannot leave.
void PassSegment::FlushMq() {
    Registers& r = registers_;
    r.C <<= r.CT;
    for (int bits = kInitialCount - r.CT; bits > 0; bits -= r.CT) {
        r.ByteOut();
        r.C <<= r.CT;
    }
    r.ByteOut();
    start_[-1] = savedByte_;
}

// Easy: 1-bits, as a decoder makes up past the end. Predictable: 0, 1, 0, ..., also after 0xFF.
void PassSegment::FlushRaw(bool easy) {
    Registers& r = registers_;
    if (r.CT == 8) return;
    for (unsigned bit = 0; r.CT > 0 || (!easy && r.T == 0xFF); bit ^= 1) r.PutRawBit(easy | bit);
    *r.Next++ = static_cast<std::uint8_t>(r.T);
}

// Moves the write pointer to the end of the shortest prefix from which this pass decodes.
void PassSegment::FindTruncationLength() {
    std::uint8_t*& end = registers_.Next;
    // Of the bits that a decoder has taken in by the end of the pass, those beyond `end`.
    int madeUpBits = 0;
    if (mq_) {
        const std::uint8_t* next = end;
        const bool stuffed = next > start_ && next[-1] == 0xFF;
        SkipDecidingBytes();
        madeUpBits = (stuffed ? 7 : 8) + kCarryBit - registers_.CT - BitsBetween(next, end);
    } else if (registers_.CT != 8) {
        ++end;
    }
    // A decoder makes up 1-bits by itself (C.3.4, D.6), so the bytes that stand for them may go.
    if (DropTrailingMarkerPrefix()) madeUpBits += 8;
    constexpr int kPairBits = 8 + 7;
    while (GetSegmentBytes() >= 2 && end[-2] == 0xFF && end[-1] == 0x7F &&
           (!mq_ || madeUpBits + kPairBits <= kMaxMadeUpBits)) {
        end -= 2;
        madeUpBits += kPairBits;
    }
    lengthFinal_ = true;
}

// The bits that a decoder takes in from the bytes in [from, to): seven after 0xFF. The byte before
// the segment stands for the first bits of INITDEC.
int PassSegment::BitsBetween(const std::uint8_t* from, const std::uint8_t* to) const {
    int bits = 0;
    for (const std::uint8_t* byte = from; byte < to; ++byte) {
        bits += byte > start_ && byte[-1] == 0xFF ? 7 : 8;
    }
    return bits;
}

// Takes in bytes until they, followed by 1-bits, lie inside the interval that this pass left. The
// bounds are kept relative to the bytes taken, in units such that the 1-bits amount to just under
// one byte.
void PassSegment::SkipDecidingBytes() {
    constexpr std::int64_t kUnit = std::int64_t{1} << kCarryBit;
    constexpr std::int64_t kOnes = 0x100 * kUnit;
    Registers& r = registers_;
    std::int64_t low = r.T * kUnit + (std::int64_t{r.C} << r.CT);
    std::int64_t high = low + (std::int64_t{r.A} << r.CT);
    for (int bits = 8; low >= kOnes || high < kOnes; ++r.Next) {
        const int byte = r.Next < start_ ? 0 : *r.Next;
        const std::int64_t taken = (byte * kUnit) << (8 - bits);
        low = (low - taken) << bits;
        high = (high - taken) << bits;
        bits = byte == 0xFF ? 7 : 8;
    }
}

// A last 0xFF could form a marker with whatever follows it in a packet.
bool PassSegment::DropTrailingMarkerPrefix() {
    const bool drops = GetSegmentBytes() > 0 && registers_.Next[-1] == 0xFF;
    registers_.Next -= drops;
    return drops;
}

std::uint32_t PassSegment::GetLength(bool& final) {
    if (!lengthFinal_) {
        PassSegment* newest = this;
        while (newest->next_) newest = newest->next_;
        for (PassSegment* pass = newest; pass && !pass->lengthFinal_; pass = pass->previous_) {
            const bool decided = newest->registers_.Next - pass->registers_.Next >= kDecidingBytes;
            if (!pass->live_ && decided) pass->FindTruncationLength();
        }
    }
    final = lengthFinal_;
    // An estimate can fall short of the final length of the pass before.
    const int before = previous_ ? std::max(previous_->GetSegmentBytes(), 0) : 0;
    return std::max(GetSegmentBytes() - before, 0);
}

void PassSegment::ResetChain() {
    for (PassSegment* pass = this; pass;) {
        PassSegment* next = pass->next_;
        pass->Reset();
        pass = next;
    }
}

void PassSegment::Relocate(const std::uint8_t* oldBuffer, std::uint8_t* newBuffer) {
    if (!start_) return;
    start_ = newBuffer + (start_ - oldBuffer);
    registers_.Next = newBuffer + (registers_.Next - oldBuffer);
}

}  // namespace j2k
