// The photograph on which speed and quality are measured: a 1920 x 1080 crop of flower.pnm from
// Debian's package libjxl-testdata.
#pragma once

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "j2k/codec.h"

namespace bench {

inline constexpr char kFlowerPath[] = "/usr/share/libjxl-testdata/jxl/flower/flower.pnm";

// A bottom-up RGB24 bitmap whose rows need no padding.
struct Frame {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;

    // For coding it at a compression ratio; 1 is lossless.
    j2k::J2kFrameParams Params(int ratio) const {
        return {.Lossless = ratio == 1,
                .ColourTransform = 1,
                .ByteCount = static_cast<std::int32_t>(Pixels.size() / ratio),
                .Stride = 3 * Width,
                .BitsPerPixel = 24,
                .Width = Width,
                .Height = Height};
    }
};

inline Frame LoadReferenceFrame(const std::string& path = kFlowerPath) {
    constexpr int kLeft = 174;
    constexpr int kTop = 216;
    Frame frame{1920, 1080, {}};

    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int width = 0;
    int height = 0;
    int maximum = 0;
    (file >> magic >> width >> height >> maximum).get();
    std::vector<char> rgb(std::size_t{3} * width * height);
    if (!file.read(rgb.data(), std::ssize(rgb)) || magic != "P6" || width < kLeft + frame.Width ||
        height < kTop + frame.Height) {
        throw std::runtime_error("cannot read the reference frame from " + path);
    }
    for (int y = kTop + frame.Height - 1; y >= kTop; --y) {
        for (int x = kLeft; x < kLeft + frame.Width; ++x) {
            for (const int channel : {2, 1, 0}) {
                frame.Pixels.push_back(rgb[3 * (y * width + x) + channel]);
            }
        }
    }
    return frame;
}

}  // namespace bench
