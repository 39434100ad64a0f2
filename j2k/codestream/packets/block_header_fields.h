// The variable-length fields in a code-block's part of a packet header, as both directions see
// them.
#pragma once

#include <bit>

namespace j2k {

// The number of new passes, less one, is the sum of fields of these widths. Each field that is all
// ones is followed by the next (Table B.4).
inline constexpr int kPassCountFieldBits[] = {1, 1, 2, 5, 7};

// The width of the length of a codeword segment (B.10.7.1).
constexpr int LengthFieldBits(int lblock, int passes) {
    return lblock + static_cast<int>(std::bit_width(static_cast<unsigned>(passes))) - 1;
}

}  // namespace j2k
