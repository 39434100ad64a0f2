// The colour tables and masks that follow a bitmap header. Any thread may call.
//
// A "bitmap" here is the bytes from a bitmap header to the end of its block; nothing is read or
// written beyond them. Pointers that come back point into the caller's block.
#pragma once

#include <dshow.h>

#include <array>
#include <span>

using ColourMasks = std::array<DWORD, 3>;  // Red, green, blue.
inline constexpr ColourMasks kRgb555Masks = {0x7C00, 0x03E0, 0x001F};
inline constexpr ColourMasks kRgb565Masks = {0xF800, 0x07E0, 0x001F};
inline constexpr ColourMasks kRgb32Masks = {0xFF0000, 0x00FF00, 0x0000FF};

inline constexpr WORD kMaxPaletteBits = 8;

// Empty for a type without a bitmap header.
std::span<BYTE> BitmapBytes(const AM_MEDIA_TYPE& type);

// biClrUsed if that is 1 to 256, else as many as the bit count can tell apart.
DWORD ColourCount(const BITMAPINFOHEADER& header);
const BYTE* PastHeader(const BITMAPINFOHEADER& header);
// What follows the type's bitmap header, or null.
const BYTE* GetColourTablePtr(const AM_MEDIA_TYPE& type);
BOOL FormatHasColourTable(const AM_MEDIA_TYPE& type);

// Empty unless the bitmap has eight bits or fewer and holds its whole table.
std::span<const RGBQUAD> ColourTableOf(std::span<const BYTE> bitmap);
bool HasColourMasks(std::span<const BYTE> bitmap, const ColourMasks& masks);

// Sets the target's biClrUsed too. FALSE when the source has no table or the target no room.
BOOL CopyColourTable(std::span<BYTE> targetBitmap, std::span<const BYTE> sourceBitmap);
HRESULT CopyPaletteBetweenTypes(AM_MEDIA_TYPE& target, const AM_MEDIA_TYPE& source);

// Whether the entries rise evenly from black to white, give or take two levels.
BOOL IsGrayRamp(const RGBQUAD* table, int count);
BOOL IsGrayPalette(const AM_MEDIA_TYPE& type);
BOOL IsGrayPaletteVih(std::span<const BYTE> block);
BOOL IsGrayPaletteVih2(std::span<const BYTE> block);

// The default tables: a ramp of 2, 16 or 256 grays, and the 16 or 256 standard colours.
void FillGrayTable(std::span<RGBQUAD> table);
void FillStandardColours(std::span<RGBQUAD> table);
