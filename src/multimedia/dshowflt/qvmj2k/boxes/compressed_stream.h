// A source of bytes that is read from front to back, by one thread at a time.
#pragma once

#include <cstdint>

namespace ZPM {

class iCompressedStream {
public:
    // Both return the number of bytes by which the stream advanced.
    virtual std::uint32_t Read(void* buffer, std::uint32_t count) = 0;
    virtual std::uint32_t Skip(std::uint32_t count) = 0;

    // Returns to the first byte.
    virtual void Reset() = 0;

protected:
    ~iCompressedStream() = default;
};

}  // namespace ZPM
