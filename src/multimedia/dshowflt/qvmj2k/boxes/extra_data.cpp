/*
 * A bounds-checked byte stream over memory: Read is a Skip followed by a copy from where the
 * position stood, so both share one check. The position never exceeds the size, which keeps that
 * check's subtraction from wrapping.
 */
#include "src/multimedia/dshowflt/qvmj2k/boxes/extra_data.h"

#include <algorithm>
#include <new>

void cExtraData::Assign(const std::uint8_t* bytes, std::uint32_t length) {
    Clear();
    try {
        if (bytes) data_.assign(bytes, bytes + length);
    } catch (const std::bad_alloc&) {
        // An empty stream holds no boxes, and frames decode without them.
    }
}

void cExtraData::Clear() {
    // Move assignment frees the old storage, which clear() would keep.
    data_ = std::vector<std::uint8_t>();
    Reset();
}

std::uint32_t cExtraData::Read(void* buffer, std::uint32_t count) {
    const auto first = data_.begin() + position_;
    const std::uint32_t delivered = Skip(count);
    std::copy_n(first, delivered, static_cast<std::uint8_t*>(buffer));
    return delivered;
}

std::uint32_t cExtraData::Skip(std::uint32_t count) {
    if (count > data_.size() - position_) return 0;
    position_ += count;
    return count;
}
