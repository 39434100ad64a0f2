// A slow block decoder that follows the flow charts of ISO/IEC 15444-1 Annexes C and D sample by
// sample. It shares only Table C.2 with the real one, and so serves as its oracle.
#pragma once

#include <cstdint>
#include <vector>

#include "j2k/codestream/packets/code_block_buffer.h"

namespace j2k::test {

// The samples after the first `passes` passes, read from no more bytes than their lengths give.
std::vector<std::uint32_t> DecodeByTheBook(const CodeBlockBuffer& block, int passes);

}  // namespace j2k::test
