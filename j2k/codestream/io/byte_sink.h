// Writes big-endian fields into a buffer that the caller owns. What does not fit is only counted,
// so a sink without a buffer measures what would be written.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace j2k {

class ByteSink {
public:
    ByteSink() = default;
    explicit ByteSink(std::span<std::uint8_t> buffer) : buffer_(buffer) {}

    void Reset() { *this = {}; }

    std::int64_t GetCount() const { return static_cast<std::int64_t>(count_); }
    bool HasOverflowed() const { return count_ > buffer_.size(); }

    void PutByte(std::uint32_t value) {
        if (count_ < buffer_.size()) buffer_[count_] = static_cast<std::uint8_t>(value);
        ++count_;
    }

    void PutField(std::uint32_t value, int bytes) {
        while (bytes-- > 0) PutByte(value >> 8 * bytes);
    }

    void PutWord(std::uint32_t value) { PutField(value, 2); }
    void PutDword(std::uint32_t value) { PutField(value, 4); }

    void PutBytes(std::span<const std::uint8_t> bytes) {
        if (count_ < buffer_.size()) {
            const auto room = buffer_.subspan(count_);
            std::copy_n(bytes.begin(), std::min(bytes.size(), room.size()), room.begin());
        }
        count_ += bytes.size();
    }

private:
    std::span<std::uint8_t> buffer_;
    std::uint64_t count_ = 0;
};

}  // namespace j2k
