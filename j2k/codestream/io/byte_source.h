// Reads bytes that the caller owns, never past their end and never writing to them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace j2k {

using ByteSpan = std::span<const std::uint8_t>;

// Reads a big-endian value of one to four bytes and steps past it.
constexpr std::uint32_t ReadBigEndian(const std::uint8_t*& bytes, int count) {
    std::uint32_t value = 0;
    for (int i = std::clamp(count, 1, 4); i > 0; --i) value = value << 8 | *bytes++;
    return value;
}

class ByteSource {
public:
    ByteSource() = default;
    explicit ByteSource(ByteSpan data) : data_(data) {}

    void Reset() { *this = {}; }

    // Whether a read has asked for more than there was.
    bool IsExhausted() const { return exhausted_; }
    bool AtEnd() const { return position_ == data_.size(); }
    std::size_t GetPosition() const { return position_; }
    ByteSpan Rest() const { return data_.subspan(position_); }

    // Zero at the end of the data.
    std::uint8_t ReadByte() {
        if (!AtEnd()) return data_[position_++];
        exhausted_ = true;
        return 0;
    }

    // A view of the next `count` bytes, or of as many as are left.
    ByteSpan ReadBytes(std::size_t count) {
        const ByteSpan bytes = Rest().first(std::min(count, Rest().size()));
        position_ += bytes.size();
        exhausted_ |= bytes.size() < count;
        return bytes;
    }

    // A big-endian field of up to four bytes; zero if it is empty or cut short.
    std::uint32_t ReadField(int count) {
        const std::uint8_t* bytes = ReadBytes(count).data();
        return exhausted_ || count == 0 ? 0 : ReadBigEndian(bytes, count);
    }

    // Step back over what was just read. An exhausted source stays at its end.
    void UnreadByte() { position_ -= exhausted_ ? 0 : 1; }
    void UnreadWord() { position_ -= exhausted_ ? 0 : 2; }

private:
    ByteSpan data_;
    std::size_t position_ = 0;
    bool exhausted_ = false;
};

}  // namespace j2k
