#include "j2k/pipeline/blocks/mq/mq_decoder.h"

namespace j2k {

void MqDecoder::Start(std::uint8_t* bytes, std::size_t length, bool mq) {
    start_ = bytes;
    length_ = length;
    mq_ = mq;
    // A decoder that runs off the end meets this as a marker and feeds itself 1-bits.
    std::copy_n(bytes + length, kSentinelBytes, savedBytes_.begin());
    std::fill_n(bytes + length, kSentinelBytes, 0xFF);
    bytes_ = {.Next = bytes};
    bytesPastEnd_ = 0;
    if (!mq) return;

    // INITDEC leaves the first bit of the segment just below the top of Chigh.
    Registers registers{kMinA, 0, 1 - kIntervalBits, this};
    registers.Refill();
    StoreRegisters(registers);
}

bool MqDecoder::Finish(bool checkTermination) {
    const bool sound = !checkTermination || (mq_ ? EndsPredictably() : EndsInFillPattern());
    std::copy(savedBytes_.begin(), savedBytes_.end(), start_ + length_);
    Clear();
    return sound;
}

unsigned MqDecoder::Decode(MqContext& context) {
    Registers registers = LoadRegisters();
    const unsigned decision = registers.Decode(context);
    StoreRegisters(registers);
    return decision;
}

unsigned MqDecoder::DecodeUniform2() {
    Registers registers = LoadRegisters();
    const unsigned decisions = registers.DecodeUniform2();
    StoreRegisters(registers);
    return decisions;
}

// Past the end, the first byte of the sentinel is read as it is, and its second as a marker.
int MqDecoder::GetMadeUpBits() const {
    const int madeUpBytes = bytesPastEnd_ + (bytes_.Next > start_ + length_);
    return std::max(8 * madeUpBytes - bytes_.CT, 0);
}

// The encoder flushed the top one to eight bits of the interval's base and may have dropped a last
// 0xFF. So 8 to 23 of the bits taken in were made up, and the flushed bits left nothing in C.
bool MqDecoder::EndsPredictably() const {
    if (bytes_.Next <= start_ + length_) return false;
    const int madeUpBits = GetMadeUpBits();
    if (madeUpBits < 8 || madeUpBits >= 24) return false;
    const int flushedBits = 8 - madeUpBits % 8;
    return std::countl_zero(c_) >= flushedBits;
}

// The unused bits of the last byte alternate, starting with 0. After 0xFF one more byte follows.
bool MqDecoder::EndsInFillPattern() {
    const std::uint8_t* end = start_ + length_;
    std::uint32_t pattern = 0x55;
    if (bytes_.Next < end && bytes_.LastByte == 0xFF && bytes_.CT == 0) {
        bytes_.LastByte = *bytes_.Next++;
        bytes_.CT = 8;
        pattern >>= 1;
    }
    const std::uint32_t unread = bytes_.LastByte & ((1u << bytes_.CT) - 1);
    return bytes_.Next == end && unread == pattern >> (8 - bytes_.CT);
}

}  // namespace j2k
