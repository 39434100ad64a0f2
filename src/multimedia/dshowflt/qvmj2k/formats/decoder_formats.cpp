/*
 * Decides which uncompressed types the decoder offers for a JPEG 2000 input and which it accepts.
 * Both BuildDecoderOutputType and CanDecodeTo start from ChoiceFor, which looks up the input's bit
 * count in the table kChoices. Building then fills a header and appends a gray palette or gray
 * extension where the layout has one. Checking compares a proposed type with the chosen layout,
 * then its dimensions and rectangles with the input's. Inputs must have passed IsDecoderInputType
 * first, since their header is read unchecked.
 */
#include "src/multimedia/dshowflt/qvmj2k/formats/decoder_formats.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "j2k/codec.h"
#include "src/multimedia/dshowflt/qvmj2k/formats/bitmap_size.h"
#include "src/multimedia/dshowflt/qvmj2k/qvmj2k.h"

namespace {

// The number of values in 8 bits, and so the length of a full gray palette.
constexpr DWORD kGrayLevels = 256;

// One output layout. FormatLength covers the VIDEOINFOHEADER and whatever follows it, so the fill
// functions below can write without growing the block.
struct OutputChoice {
    const GUID& Subtype;
    WORD BitCount;
    DWORD Compression;
    ULONG FormatLength;
};

// In the order in which they are offered for an input whose bit count is none of theirs.
const OutputChoice kChoices[] = {
    {MEDIASUBTYPE_RGB24, 24, BI_RGB, sizeof(VIDEOINFOHEADER)},
    {MEDIASUBTYPE_RGB8, 8, BI_RGB, sizeof(VIDEOINFOHEADER) + kGrayLevels * sizeof(RGBQUAD)},
    {MEDIASUBTYPE_ZGRY, 16, kFourCCZgry, kGrayFormatLength},
    {MEDIASUBTYPE_ZGRY, 12, kFourCCZgry, kGrayFormatLength},
    {MEDIASUBTYPE_RGB32, 32, BI_RGB, sizeof(VIDEOINFOHEADER)},
    {MEDIASUBTYPE_UYVY, 16, j2k::kFourCCUyvy, sizeof(VIDEOINFOHEADER)},
};

// The layout that the input's bit count stands for, or null.
const OutputChoice* ChoiceFor(const CMediaType& input) {
    const WORD bits = ValidVideoInfo(input)->bmiHeader.biBitCount;
    // 16 bits may mean deep gray or UYVY, and the subtype decides: MJ2C at 16 bits selects UYVY,
    // another accepted subtype ZGRY. For other bit counts this is false, which merely rules out
    // UYVY.
    const bool yuv = bits == 16 && input.subtype == MEDIASUBTYPE_MJ2C;
    for (const OutputChoice& choice : kChoices) {
        if (choice.BitCount == bits && yuv == (choice.Subtype == MEDIASUBTYPE_UYVY)) return &choice;
    }
    // Reached for a bit count that no row has, such as 10.
    return nullptr;
}

// Writes the fixed part of the format. The image size must be set before the bit rate, which is
// worked out from it, and before DescribeAsVideo, which copies it as the sample size.
void FillHeader(VIDEOINFOHEADER& format, const VIDEOINFOHEADER& input, const OutputChoice& choice) {
    constexpr int kBitsPerByteSecond = 8 * 10'000'000;  // Frame times count in 100 ns.
    BITMAPINFOHEADER& header = format.bmiHeader;
    header.biSize = sizeof header;
    header.biWidth = input.bmiHeader.biWidth;
    // The sign is kept, so the output is offered the same way up as the input.
    header.biHeight = input.bmiHeader.biHeight;
    header.biPlanes = 1;
    header.biBitCount =
        choice.Subtype == MEDIASUBTYPE_RGB32 ? choice.BitCount : input.bmiHeader.biBitCount;
    header.biCompression = choice.Compression;
    header.biSizeImage = DibSize(header);
    format.rcSource = input.rcSource;
    format.rcTarget = input.rcTarget;
    format.AvgTimePerFrame = input.AvgTimePerFrame;
    // MulDiv keeps a 64-bit product, which would overflow an int. For 921,600 bytes and a frame
    // time of 333,333 the result is 221,184,221 bits per second.
    format.dwBitRate = MulDiv(static_cast<int>(header.biSizeImage), kBitsPerByteSecond,
                              static_cast<int>(input.AvgTimePerFrame));
}

// Relies on the block having been allocated with exactly 256 entries, as the RGB8 row of the table
// asks. The level wraps to 0 only after the last entry has been written.
void AddGrayPalette(CMediaType& type) {
    GetVideoBitmapHeader(type)->biClrUsed = kGrayLevels;
    BYTE level = 0;
    for (RGBQUAD& entry : PaletteEntries(type)) {
        entry = {level, level, level, 0};
        ++level;
    }
}

// For 12 bits the highest bit is 11, the maximum and window are 4095 and the centre is 2047.
void AddGrayExtension(CMediaType& type, DWORD bits) {
    const DWORD maximum = (1u << bits) - 1;
    const GrayFormatExtension extension{
        .HighBit = bits - 1, .MaxValue = maximum, .Window = maximum, .Centre = maximum / 2};
    // The extension counts as part of the bitmap header, so this adds to the size that FillHeader
    // has set and must run after it.
    GetVideoBitmapHeader(type)->biSize += sizeof extension;
    std::memcpy(type.pbFormat + sizeof(VIDEOINFOHEADER), &extension, sizeof extension);
}

// The codec writes gray levels, so a palette has to leave them as they are.
bool PaletteIsIdentity(const CMediaType& type, const BITMAPINFOHEADER& header) {
    const std::span<const RGBQUAD> entries = PaletteEntries(type);
    // An 8-bit type without a palette is taken as plain gray. A count without entries fails at the
    // next test.
    if (header.biClrUsed == 0 && entries.empty()) return true;
    if (entries.size() < kGrayLevels) return false;
    for (DWORD level = 0; level < kGrayLevels; ++level) {
        const RGBQUAD& entry = entries[level];
        if (entry.rgbRed != level || entry.rgbGreen != level || entry.rgbBlue != level) {
            return false;
        }
    }
    // A count below 256 would leave some gray levels without a colour, even if the entries are
    // there.
    return header.biClrUsed == 0 || header.biClrUsed == kGrayLevels;
}

// Renderers like to spell out the masks that plain 32-bit RGB has anyway.
bool HasPlainMasks(const CMediaType& type) {
    constexpr DWORD kMasks[] = {0x00FF0000, 0x0000FF00, 0x000000FF};
    const auto rest = std::as_bytes(PaletteEntries(type));
    // The masks stand directly behind the header, red first; bytes after these twelve are ignored.
    return rest.size() >= sizeof kMasks && std::memcmp(rest.data(), kMasks, sizeof kMasks) == 0;
}

bool HasPixelsOf(const OutputChoice& choice, const CMediaType& type) {
    const BITMAPINFOHEADER& header = *GetVideoBitmapHeader(type);
    if (type.subtype != choice.Subtype || header.biBitCount != choice.BitCount) return false;
    // The one case in which the compression may differ from the table's.
    if (type.subtype == MEDIASUBTYPE_RGB32 && header.biCompression == BI_BITFIELDS) {
        return HasPlainMasks(type);
    }
    return header.biCompression == choice.Compression &&
           (type.subtype != MEDIASUBTYPE_RGB8 || PaletteIsIdentity(type, header));
}

// Rows must match in number, while width may exceed the picture's: 100 pixels fit a bitmap 128
// wide, but not one 96 wide. The source and target rectangles must amount to the input's own or to
// an empty one, as anything else would ask for cropping or scaling.
bool HoldsPicture(const VIDEOINFOHEADER& output, const VIDEOINFOHEADER& input) {
    const BITMAPINFOHEADER& picture = input.bmiHeader;
    const BITMAPINFOHEADER& bitmap = output.bmiHeader;
    const auto isUnchanged = [&](const RECT& rect, const RECT& original) {
        return IsEquivalentRect(rect, original, picture) || IsEquivalentRect(rect, {}, picture);
    };
    // Deep gray is always written from the top, so the sign of its height is not ours to change.
    const bool rowsFit = bitmap.biCompression == kFourCCZgry
                             ? bitmap.biHeight == picture.biHeight
                             : BitmapRows(bitmap) == BitmapRows(picture);
    return rowsFit && bitmap.biWidth >= picture.biWidth &&
           isUnchanged(output.rcSource, input.rcSource) &&
           isUnchanged(output.rcTarget, input.rcTarget);
}

}  // namespace

bool IsDecoderInputType(const CMediaType& type) {
    return ValidInputVideoInfo(type) &&
           (type.subtype == MEDIASUBTYPE_ZJ2K || type.subtype == MEDIASUBTYPE_MJP2_ISO ||
            type.subtype == MEDIASUBTYPE_MJ2C);
}

bool IsDecoderOutputSubtype(REFGUID subtype) {
    // Compared with zero because ZGRY stands in the table twice.
    return std::ranges::count(kChoices, subtype, [](const auto& c) { return c.Subtype; }) != 0;
}

std::span<const BYTE> HeaderBoxesOf(const CMediaType& input) {
    const std::span<const BYTE> extra = FormatBlock(input).subspan(sizeof(VIDEOINFOHEADER));
    DWORD first = 0;
    // Four bytes or fewer cannot hold a leading size and anything after it, so they count as no
    // boxes.
    if (extra.size() <= sizeof first) return {};
    std::memcpy(&first, extra.data(), sizeof first);
    // Our own encoder puts its parameter block here, which begins with its size.
    return first == sizeof(j2k::J2kFrameParams) ? extra.first(0) : extra;
}

HRESULT BuildDecoderOutputType(const CMediaType& input, int position, CMediaType& output) {
    const OutputChoice* only = ChoiceFor(input);
    // A known layout is the only offer, at position 0. Otherwise the whole table is walked, one
    // row for each position.
    if (position >= (only ? 1 : std::ssize(kChoices))) return VFW_S_NO_MORE_ITEMS;
    const OutputChoice& choice = only ? *only : kChoices[position];

    if (!output.AllocFormatBuffer(choice.FormatLength)) return E_OUTOFMEMORY;
    FillHeader(*FormatAs<VIDEOINFOHEADER>(output), *ValidVideoInfo(input), choice);
    // Comes after FillHeader, whose image size it reads.
    DescribeAsVideo(output, choice.Subtype);
    if (choice.Subtype == MEDIASUBTYPE_RGB8) AddGrayPalette(output);
    if (choice.Subtype == MEDIASUBTYPE_ZGRY) AddGrayExtension(output, choice.BitCount);
    return S_OK;
}

bool CanDecodeTo(const CMediaType& input, const CMediaType& output) {
    // Null here refuses the output, whatever it is. The tests below run in an order that proves
    // the output's header valid before its pixels and palette are read.
    const OutputChoice* choice = ChoiceFor(input);
    const VIDEOINFOHEADER* format = ValidVideoInfo(output);
    return choice && format && HasPixelsOf(*choice, output) &&
           HoldsPicture(*format, *ValidVideoInfo(input));
}
