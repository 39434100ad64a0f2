// The reference frame made harder: with grain, and at four times the pixels.
#pragma once

#include <algorithm>
#include <random>

#include "bench/reference_frame.h"

namespace bench {

// With the grain of a camera in poor light.
inline Frame Noisy(Frame frame) {
    std::mt19937 random(1);
    std::normal_distribution<float> grain(0, 8);
    for (std::uint8_t& sample : frame.Pixels) {
        sample = std::clamp<int>(sample + grain(random), 0, 255);
    }
    return frame;
}

// Twice as wide and high, and as detailed: the frame with its mirror images.
inline Frame Quadrupled(const Frame& frame) {
    const auto mirrored = [](int i, int size) { return i < size ? i : 2 * size - 1 - i; };
    Frame large{2 * frame.Width, 2 * frame.Height, {}};
    for (int y = 0; y < large.Height; ++y) {
        for (int x = 0; x < large.Width; ++x) {
            const auto* pixel = &frame.Pixels[3 * (mirrored(y, frame.Height) * frame.Width +
                                                   mirrored(x, frame.Width))];
            large.Pixels.insert(large.Pixels.end(), pixel, pixel + 3);
        }
    }
    return large;
}

}  // namespace bench
