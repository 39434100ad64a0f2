// The encoder's settings, and the records in which the registry and a saved graph keep them.
#pragma once

#include <cstdint>
#include <initializer_list>

struct EncoderSettings {
    static constexpr std::int32_t kTag = 112222;

    // The settings that go with a ratio chosen through the automation interface.
    static constexpr EncoderSettings ForRatio(std::int32_t ratio) {
        std::int32_t level = 1;
        for (const std::int32_t highestOfLevel : {40, 70, 90, 110}) level += ratio > highestOfLevel;
        return {.CompressionRatio = ratio, .QualityLevel = level};
    }

    // The byte budget is divided by the ratio.
    bool IsValid() const { return CompressionRatio >= 1; }
    bool Lossless() const { return CompressionRatio == 1; }

    std::int32_t CompressionRatio = 55;
    // These three travel in the output format and do not change the coding.
    std::int32_t QualityLevel = 2;
    std::int32_t W = 0;
    std::int32_t Tag = kTag;
};

// What the encoder last saw of its input format.
struct EncoderInputInfo {
    std::uint32_t BitRate = 0;
    std::uint32_t AvgTimePerFrame = 0;  // The low 32 bits.
    std::int32_t FrameWidth = 0;
    std::int32_t FrameHeight = 0;
    std::int32_t BitsPerPixel = 0;
};

// What follows the version header in the encoder's persistence stream.
struct EncoderStreamState {
    EncoderSettings Settings;
    EncoderInputInfo Input;
};
static_assert(sizeof(EncoderStreamState) == 36);

// The registry value "Options" of the current user.
struct EncoderOptions {
    std::int32_t W;
    std::int32_t QualityLevel;
    std::int32_t CompressionRatio;
    std::int32_t Tag;
};
static_assert(sizeof(EncoderOptions) == 16);

// Gives the defaults unless the registry holds valid settings.
EncoderSettings LoadOptions();
// Fails silently.
void SaveOptions(const EncoderSettings& settings);
