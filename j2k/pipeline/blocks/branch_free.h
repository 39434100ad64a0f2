// Operations for code whose conditions are compressed data, which no branch predictor can guess.
#pragma once

#include <bit>
#include <concepts>

#include "j2k/pipeline/dispatch.h"

namespace j2k {

// `left < right ? below : otherwise`. Left to themselves, compilers turn that into a branch.
template <std::unsigned_integral Key, std::unsigned_integral Value>
Value IfBelow(Key left, Key right, Value below, Value otherwise) {
#if J2K_X86
    asm("cmp %2, %1\n\tcmovb %3, %0"
        : "+r"(otherwise)
        : "r"(left), "re"(right), "rm"(below)
        : "cc");
    return otherwise;
#else
    return left < right ? below : otherwise;
#endif
}

// Saves std::countl_zero its test for 0.
template <std::unsigned_integral Word>
int LeadingZerosOfNonZero(Word word) {
    if (word == 0) __builtin_unreachable();
    return std::countl_zero(word);
}

}  // namespace j2k
