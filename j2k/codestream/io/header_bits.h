// The bits of packet headers. A byte that follows 0xFF carries seven of them under a stuffed zero,
// so that no marker code can arise (B.10.1).
#pragma once

#include <cstdint>

#include "j2k/codestream/io/byte_sink.h"
#include "j2k/codestream/io/byte_source.h"

namespace j2k {

// Past the end of its source it reads zeros, and the source reports exhaustion.
class HeaderBitReader {
public:
    explicit HeaderBitReader(ByteSource& source) : source_(source) {}

    std::uint32_t ReadBit() {
        if (bitsLeft_ == 0) {
            bitsLeft_ = byte_ == 0xFF ? 7 : 8;
            byte_ = source_.ReadByte();
        }
        return byte_ >> --bitsLeft_ & 1;
    }

    std::uint32_t ReadBits(int count) {
        std::uint32_t value = 0;
        while (count-- > 0) value = value << 1 | ReadBit();
        return value;
    }

    // A header never ends in 0xFF: the stuffed byte after one is part of it.
    void Finish() {
        if (byte_ == 0xFF) byte_ = source_.ReadByte();
        bitsLeft_ = 0;
    }

private:
    ByteSource& source_;
    std::uint32_t byte_ = 0;
    int bitsLeft_ = 0;
};

class HeaderBitWriter {
public:
    explicit HeaderBitWriter(ByteSink& sink) : sink_(sink) {}

    void PutBit(bool bit) { PutBits(bit, 1); }

    // The low `count` bits of `value`, at most 24.
    void PutBits(std::uint32_t value, int count) {
        bits_ = bits_ << count | (value & ((1u << count) - 1));
        pending_ += count;
        while (pending_ >= byteBits_) {
            pending_ -= byteBits_;
            const std::uint32_t byte = bits_ >> pending_ & ((1u << byteBits_) - 1);
            sink_.PutByte(byte);
            byteBits_ = byte == 0xFF ? 7 : 8;
        }
    }

    // Pads the header with zeros to a whole byte other than 0xFF.
    void Finish() {
        if (pending_ > 0 || byteBits_ == 7) PutBits(0, byteBits_ - pending_);
    }

private:
    ByteSink& sink_;
    std::uint32_t bits_ = 0;
    int pending_ = 0;
    int byteBits_ = 8;
};

}  // namespace j2k
