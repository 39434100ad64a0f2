// A stream over a private copy of the bytes that follow the header of a format block. A read or a
// skip that asks for more than remains does nothing and returns 0.
#pragma once

#include <cstdint>
#include <vector>

#include "src/multimedia/dshowflt/qvmj2k/boxes/compressed_stream.h"

class cExtraData final : public ZPM::iCompressedStream {
public:
    // The stream is left empty if there is no memory for the copy.
    void Assign(const std::uint8_t* bytes, std::uint32_t length);
    void Clear();

    std::uint32_t Read(void* buffer, std::uint32_t count) override;
    std::uint32_t Skip(std::uint32_t count) override;
    void Reset() override { position_ = 0; }

private:
    std::vector<std::uint8_t> data_;
    std::uint32_t position_ = 0;
};
