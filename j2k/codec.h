// The JPEG 2000 codec (ISO/IEC 15444-1): one frame for each call, from memory to memory.
//
// The caller owns every buffer, and no pointer is kept after a call. The codec starts no threads
// and keeps no state, so any number of calls may run at once. No exception leaves it, and the
// calling thread's floating-point modes neither matter nor change.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace j2k {

// clang-format off
enum class [[nodiscard]] J2kStatus : std::int32_t {
    Ok = 1,
    OutOfMemory = -1,
    TileCreateFailed = -149,     // A tile cannot be built from its headers.
    CorruptStream = -533,        // The codestream is damaged or unsupported.
    NotACodestream = -534,       // The data does not start with SOC.
    InvalidParameters = -536,    // Inconsistent parameters, or a buffer too small for the frame.
    MarkerRejected = -539,       // A marker segment is unreadable or out of sequence.
    UnsupportedBitDepth = -540,  // No bitmap layout has this depth.
};
// clang-format on

inline constexpr std::uint32_t kFourCCUyvy = 0x59565955;  // "UYVY"

// Describes one frame. The block also travels in the encoder's media type, so its layout is fixed;
// the fields without a comment are carried there and not read by the codec.
struct J2kFrameParams {
    std::uint32_t Size = 60;
    std::uint32_t Reserved1 = 0;
    std::uint32_t Lossless = 0;         // Encoder: reversible coding without a budget (low byte).
    std::uint32_t ColourTransform = 0;  // Encoder: decorrelate RGB first (low byte).
    std::int32_t ByteCount = 0;         // Decoder: data length. Encoder: budget in, coded size out.
    std::int32_t Stride = 0;            // Bytes from one bitmap row to the next.
    std::int32_t BitsPerPixel = 0;      // Encoder: 8, 12, 16 or 24.
    std::uint32_t Tag = 0;
    std::int32_t QualityLevel = 0;
    std::int32_t Width = 0;          // In pixels.
    std::int32_t Height = 0;         // Negative for a top-down RGB or 8-bit bitmap.
    std::uint32_t OutputFourCC = 0;  // Decoder: kFourCCUyvy, or 0 for the codestream's own layout.
    std::int32_t W = 0;
    std::uint32_t Reserved13 = 0;
    std::int32_t CpuLevel = 0;
};
static_assert(sizeof(J2kFrameParams) == 60);

// The palette box.
struct PaletteInfo {
    bool Present = false;
    std::int32_t ColumnCount = 0;
    std::int32_t EntryCount = 0;
    std::vector<std::int32_t> ColumnDepths;          // Negative for a signed column.
    std::vector<std::vector<std::int32_t>> Columns;  // Entries scaled to 0..255.
};

struct ComponentMapEntry {
    std::uint32_t Component = 0;
    std::int32_t PaletteColumn = -1;  // -1 maps the component directly.
    std::int32_t Reserved = -1;
    std::uint8_t Flag = 0;
};

// The component mapping box.
struct ComponentMapInfo {
    bool Present = false;
    std::int32_t EntryCount = 0;
    std::int32_t EntryCapacity = 0;
    std::vector<ComponentMapEntry> Entries;
};

// The file type and reader requirements boxes.
struct FileTypeInfo {
    bool Jp2Compatible = false;
    bool Jp2Listed = true;
    bool JpxBaseline = true;
    bool NoFileTypeBox = true;
    std::array<std::uint32_t, 8> FullyUnderstandMask{};
    std::array<std::uint32_t, 8> DecodeCompletelyMask{};
};

// The values of ColourSpecInfo::ColourSpace: EnumCS numbers, and two of our own for other methods.
enum ColourSpaceId : std::int32_t {
    kBilevel = 0,
    kYCbCr1 = 1,
    kYCbCr2 = 3,
    kYCbCr3 = 4,
    kPhotoYcc = 9,
    kCmy = 11,
    kCmyk = 12,
    kYcck = 13,
    kCieLab = 14,
    kBilevel2 = 15,
    kSrgb = 16,
    kGreyscale = 17,
    kSycc = 18,
    kCieJab = 19,
    kEsrgb = 20,
    kRommRgb = 21,
    kYPbPr1125 = 22,
    kYPbPr1250 = 23,
    kEsycc = 24,
    kVendorColour = 200,
    kIccProfile = 888,
};

// The colour specification box.
struct ColourSpecInfo {
    bool HasEnumColourSpace = false;
    std::int32_t ColourSpace = 0;
    std::int32_t ColourChannels = 0;
    std::array<std::uint8_t, 16> VendorColourId{};
    std::uint32_t VendorDataLength = 0;
    std::vector<std::uint8_t> VendorData;
    std::array<std::int32_t, 3> LabRange{-1, -1, -1};  // -1 where absent.
    std::array<std::int32_t, 3> LabOffset{};
    std::uint32_t Illuminant = 0;
    std::uint16_t ColourTemperature = 0;
    std::int32_t Precedence = 0;
};

// The channel definition box.
struct ChannelDefInfo {
    bool Present = false;
    std::array<std::uint32_t, 4> Association{0, 1, 2, 3};
};

// What a stream's JP2 or MJ2 header boxes say of its frames. The decoder reads ColourSpec alone.
struct J2kStreamInfo {
    std::uint32_t ImageHeight = 0;
    std::uint32_t ImageWidth = 0;
    std::uint32_t ImageBits = 0;
    std::int32_t DisplayDpiX = 0;
    std::int32_t DisplayDpiY = 0;
    PaletteInfo Palette;
    ComponentMapInfo Mapping;
    bool HasResolution = false;
    bool HasPalette = false;
    bool HasMapping = false;
    bool HasChannelDefs = false;
    bool HasEnumColour = false;
    FileTypeInfo FileType;
    ColourSpecInfo ColourSpec;
    ChannelDefInfo ChannelDefs;

    // Forgets the image header, palette and mapping; the last three records keep their values.
    void Reset() {
        ImageHeight = ImageWidth = ImageBits = 0;
        DisplayDpiX = DisplayDpiY = 0;
        Palette = {};
        Mapping = {};
        HasResolution = HasPalette = HasMapping = HasChannelDefs = HasEnumColour = false;
    }
};

// Decodes the ByteCount bytes at `codestream` into the Stride x |Height| bytes at `bitmap`. The
// layout follows from the codestream and OutputFourCC: BGR, BGRA, 8-bit gray, packed 12-bit gray,
// 16-bit gray or UYVY. A truncated frame decodes from the data that arrived; a picture that does
// not fit the bitmap is refused. `streamInfo` may be null.
J2kStatus DecodeImage(const std::uint8_t* codestream, std::uint8_t* bitmap,
                      const J2kFrameParams* params, const J2kStreamInfo* streamInfo);

// Encodes the Stride x |Height| bytes at `bitmap` into `output`, losslessly or within the budget in
// ByteCount, and on success leaves the coded size in ByteCount.
J2kStatus EncodeImage(const std::uint8_t* bitmap, std::span<std::uint8_t> output,
                      J2kFrameParams* params);

// An output size with which EncodeImage has room for any bitmap with these parameters. It is the
// same for lossless coding and for every budget up to the raw frame's size. Zero if they describe
// no bitmap that it can encode.
[[nodiscard]] std::size_t MaxEncodedSize(const J2kFrameParams& params);

}  // namespace j2k
