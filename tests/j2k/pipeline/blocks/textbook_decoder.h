// A slow block decoder that follows the flow charts of ISO/IEC 15444-1 Annexes C and D sample by
// sample. It shares only Table C.2 with the real one, and so serves as its oracle.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "j2k/codestream/packets/code_block_buffer.h"

namespace j2k::test {

// The samples after the first `passes` passes, read from no more bytes than their lengths give.
// Decoding stops after the first arithmetically coded pass that leaves more than
// `madeUpBitsAllowed` bits of its segment's made-up bytes taken into the code register.
std::vector<std::uint32_t> DecodeByTheBook(const CodeBlockBuffer& block, int passes,
                                           int madeUpBitsAllowed = INT_MAX);

}  // namespace j2k::test
