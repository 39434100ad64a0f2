// Makes up codestreams whose headers are odd but agree with each other, which mutation of bytes
// seldom achieves: far origins, slivers of tiles, uneven sub-sampling, components coded unalike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Returns the length. What does not fit `output` is cut off.
std::size_t WriteRandomCodestream(std::span<std::uint8_t> output, unsigned seed);
