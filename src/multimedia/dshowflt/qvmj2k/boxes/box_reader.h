// Reads the JP2 and MJ2 header boxes (ISO/IEC 15444-1, Annex I) of a stream into a J2kStreamInfo.
//
// A reader lives on its caller's stack and owns neither the stream nor the description. A box that
// it cannot decode ends the walk, and whatever was read before it stays.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "j2k/codec.h"
#include "src/multimedia/dshowflt/qvmj2k/boxes/compressed_stream.h"

enum class BoxStatus { Ok = 1, NoStreamInfo = -1, Malformed = -2 };

// A four-character code as it reads in a box: the first character is the most significant byte.
constexpr std::uint32_t BoxCode(const char (&name)[5]) {
    return std::uint32_t(name[0]) << 24 | std::uint32_t(name[1]) << 16 |
           std::uint32_t(name[2]) << 8 | std::uint32_t(name[3]);
}

// What a placeholder box stands in for. Identifiers are cut to their low 32 bits.
struct PlaceholderInfo {
    enum class Kinds { Original = 1, Equivalent = 2, Codestream = 3 };

    Kinds Kind = Kinds::Original;
    std::uint32_t Identifier = 0;
    std::uint32_t BoxType = 0;
    std::uint32_t BoxLength = 0;
    std::uint32_t CodestreamIdentifier = 0;
    std::uint32_t CodestreamCount = 0;

    bool operator==(const PlaceholderInfo&) const = default;
};

class BoxReader {
public:
    // Takes a printf format. It is handed in so that the reader needs nothing of Windows.
    using TraceFunction = void (*)(const char* format, ...);

    explicit BoxReader(TraceFunction trace = nullptr) : trace_(trace) {}

    // Reads every box from the stream's current position.
    BoxStatus ReadStreamInfo(ZPM::iCompressedStream& stream, j2k::J2kStreamInfo* info);

    // The steps of ReadStreamInfo. The others may be called only after Attach has succeeded.
    BoxStatus Attach(ZPM::iCompressedStream& stream, j2k::J2kStreamInfo* info);
    BoxStatus ReadBoxHeader();
    BoxStatus ParseHeaderBoxes();

    // Reads the current box as a placeholder, which the walk itself passes over.
    BoxStatus ReadPlaceholder(PlaceholderInfo& placeholder);

private:
    BoxStatus ReadBox();
    BoxStatus ReadImageHeader();
    BoxStatus ReadResolution();
    BoxStatus ReadResolutionBody();
    BoxStatus ReadReaderRequirements();
    void ReadRequirementMask(std::span<std::uint32_t> mask, std::uint32_t length);
    BoxStatus ReadFileType();

    BoxStatus ReadColourSpec();
    BoxStatus ReadEnumeratedColour();
    BoxStatus ReadVendorColour();
    void ReadLabParameters();
    BoxStatus ReadChannelDefs();
    BoxStatus ReadComponentMap();
    BoxStatus ReadPalette();

    // The primitive reads take all or nothing, and never pass the end of the current box.
    bool ReadBytes(std::span<std::uint8_t> bytes);
    std::optional<std::vector<std::uint8_t>> ReadRest();
    void Skip(std::uint32_t count);
    void SkipRest() { Skip(bytesLeft_); }

    template <std::unsigned_integral T>
    std::optional<T> Read() {
        std::uint8_t bytes[sizeof(T)];
        if (!ReadBytes(bytes)) return std::nullopt;
        return static_cast<T>(BigEndian(bytes));
    }

    static std::uint64_t BigEndian(std::span<const std::uint8_t> bytes);

    TraceFunction trace_;
    ZPM::iCompressedStream* stream_ = nullptr;
    j2k::J2kStreamInfo* info_ = nullptr;
    std::uint32_t boxLength_ = 0;
    std::uint32_t boxType_ = 0;
    std::uint32_t bytesLeft_ = 0;  // Of the current box's content.
};
