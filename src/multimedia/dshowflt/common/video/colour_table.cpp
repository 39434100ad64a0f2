/*
 * Finds, checks, compares and writes the colour tables and masks behind bitmap headers. A media
 * type is first reduced by BitmapBytes to the bytes from its header to the end of its block, and
 * most of the rest works on such spans. ColourTableOf decides whether a whole table is there; the
 * copying and the gray tests on types and blocks go through it and take an empty span as no table.
 * Nothing is kept between calls.
 */
#include "src/multimedia/dshowflt/common/video/colour_table.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "src/multimedia/dshowflt/baseclasses/media/video_format.h"

namespace {

constexpr DWORD kMaxColours = 1 << kMaxPaletteBits;
constexpr int kWhite = 255;
constexpr int kRampTolerance = 2;

// As 0xRRGGBB.
constexpr DWORD kSixteenColours[] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                     0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                     0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

const BITMAPINFOHEADER* HeaderOf(std::span<const BYTE> bitmap) {
    if (bitmap.size() < sizeof(BITMAPINFOHEADER)) return nullptr;
    return reinterpret_cast<const BITMAPINFOHEADER*>(bitmap.data());
}

// The 64-bit count keeps the product and the sum from wrapping. A biSize below the plain header
// fails, since the table's place is derived from it. With a biSize of 40, 256 colours need 40 +
// 256 * 4 = 1064 bytes.
bool HasRoomForColours(std::span<const BYTE> bitmap, std::uint64_t count) {
    const BITMAPINFOHEADER* header = HeaderOf(bitmap);
    return header && header->biSize >= sizeof *header &&
           header->biSize + count * sizeof(RGBQUAD) <= bitmap.size();
}

bool HasGrayTable(std::span<const BYTE> block, std::size_t headerOffset) {
    if (block.size() < headerOffset) return false;
    const std::span<const RGBQUAD> table = ColourTableOf(block.subspan(headerOffset));
    return IsGrayRamp(table.data(), table.size());
}

// Needs a count of at least 2, or it divides by zero. For 16 entries, index 1 gives 1 * 255 / 15 =
// 17.
int RampLevel(int index, int count) {
    return static_cast<int>(std::int64_t{index} * kWhite / (count - 1));
}

// Half the divisor is added to round to the nearest level: step 2 of 7 gives (510 + 3) / 7 = 73,
// where plain division gives 72.
BYTE CubeLevel(unsigned step, unsigned lastStep) {
    return (step * kWhite + lastStep / 2) / lastStep;
}

}  // namespace

std::span<BYTE> BitmapBytes(const AM_MEDIA_TYPE& type) {
    const auto* header = reinterpret_cast<const BYTE*>(GetVideoBitmapHeader(type));
    return header ? FormatBlock(type).subspan(header - type.pbFormat) : std::span<BYTE>();
}

DWORD ColourCount(const BITMAPINFOHEADER& header) {
    if (header.biClrUsed >= 1 && header.biClrUsed <= kMaxColours) return header.biClrUsed;
    // The remainder keeps the shift below 32, where it is defined: 8 bits give 256, 32 bits give
    // 1.
    return DWORD{1} << (header.biBitCount % 32);
}

const BYTE* PastHeader(const BITMAPINFOHEADER& header) {
    return reinterpret_cast<const BYTE*>(&header) + header.biSize;
}

const BYTE* GetColourTablePtr(const AM_MEDIA_TYPE& type) {
    const std::span<const BYTE> bitmap = BitmapBytes(type);
    return HasRoomForColours(bitmap, 0) ? PastHeader(*HeaderOf(bitmap)) : nullptr;
}

BOOL FormatHasColourTable(const AM_MEDIA_TYPE& type) {
    if (type.formattype != FORMAT_VideoInfo && type.formattype != FORMAT_VideoInfo2) return FALSE;
    const BITMAPINFOHEADER* header = GetVideoBitmapHeader(type);
    return header && sizeof *header + std::uint64_t{ColourCount(*header)} * sizeof(RGBQUAD) <=
                         BitmapBytes(type).size();
}

std::span<const RGBQUAD> ColourTableOf(std::span<const BYTE> bitmap) {
    const BITMAPINFOHEADER* header = HeaderOf(bitmap);
    if (!header || header->biBitCount > kMaxPaletteBits) return {};
    if (!HasRoomForColours(bitmap, ColourCount(*header))) return {};
    return {reinterpret_cast<const RGBQUAD*>(PastHeader(*header)), ColourCount(*header)};
}

bool HasColourMasks(std::span<const BYTE> bitmap, const ColourMasks& masks) {
    return bitmap.size() >= sizeof(BITMAPINFOHEADER) + sizeof masks &&
           std::memcmp(&bitmap[sizeof(BITMAPINFOHEADER)], masks.data(), sizeof masks) == 0;
}

BOOL CopyColourTable(std::span<BYTE> targetBitmap, std::span<const BYTE> sourceBitmap) {
    const std::span<const RGBQUAD> table = ColourTableOf(sourceBitmap);
    if (table.empty() || !HasRoomForColours(targetBitmap, table.size())) return FALSE;
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(targetBitmap.data());
    // Moved rather than copied, so the two spans may overlap.
    std::memmove(&targetBitmap[header->biSize], table.data(), table.size_bytes());
    header->biClrUsed = table.size();
    return TRUE;
}

HRESULT CopyPaletteBetweenTypes(AM_MEDIA_TYPE& target, const AM_MEDIA_TYPE& source) {
    const BITMAPINFOHEADER* header = GetVideoBitmapHeader(target);
    // The source is checked first because its header is dereferenced below without a null test.
    if (!FormatHasColourTable(source) || !header ||
        header->biBitCount != GetVideoBitmapHeader(source)->biBitCount) {
        return E_INVALIDARG;
    }
    if (header->biBitCount > kMaxPaletteBits) return S_OK;
    return CopyColourTable(BitmapBytes(target), BitmapBytes(source)) ? S_OK : E_INVALIDARG;
}

BOOL IsGrayRamp(const RGBQUAD* table, int count) {
    if (!table || count <= 0) return FALSE;
    for (int i = 0; i < count; ++i) {
        const RGBQUAD& entry = table[i];
        if (entry.rgbBlue != entry.rgbGreen || entry.rgbBlue != entry.rgbRed) return FALSE;
        // A lone entry has no ramp to follow, and RampLevel would divide by zero, so being gray is
        // enough. Entry 1 of 16 may be 15 to 19.
        if (count > 1 && std::abs(entry.rgbBlue - RampLevel(i, count)) > kRampTolerance) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL IsGrayPalette(const AM_MEDIA_TYPE& type) {
    return type.formattype == FORMAT_VideoInfo2 ? IsGrayPaletteVih2(FormatBlock(type))
                                                : IsGrayPaletteVih(FormatBlock(type));
}

BOOL IsGrayPaletteVih(std::span<const BYTE> block) {
    return HasGrayTable(block, offsetof(VIDEOINFOHEADER, bmiHeader));
}

BOOL IsGrayPaletteVih2(std::span<const BYTE> block) {
    return HasGrayTable(block, offsetof(VIDEOINFOHEADER2, bmiHeader));
}

void FillGrayTable(std::span<RGBQUAD> table) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        const BYTE level = RampLevel(i, table.size());
        table[i] = {level, level, level, 0};
    }
}

void FillStandardColours(std::span<RGBQUAD> table) {
    if (table.size_bytes() == sizeof kSixteenColours) {
        // On a little-endian machine 0x00RRGGBB is stored as blue, green, red, 0, the order of
        // RGBQUAD.
        std::memcpy(table.data(), kSixteenColours, sizeof kSixteenColours);
        return;
    }
    // Three bits of red, three of green and two of blue.
    for (unsigned i = 0; i < table.size(); ++i) {
        // Blue is bits 0 and 1, green bits 2 to 4, red bits 5 to 7. Index 227 (11100011) has blue
        // 3, green 0 and red 7, thus 255, 0, 255. An index above 255 would overrun the red range.
        table[i] = {CubeLevel(i & 3, 3), CubeLevel((i >> 2) & 7, 7), CubeLevel(i >> 5, 7), 0};
    }
}
