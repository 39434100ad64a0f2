// What a host program needs to use QVMJ2K.dll: the class identifiers, the media subtypes and the
// encoder's automation interface. It depends on the platform's headers alone and may be copied into
// another project. qvmj2k.idl describes the same interface to scripting hosts.
#pragma once

#include <oaidl.h>

inline constexpr CLSID CLSID_ZPMJ2KEncoder{
    0x7F3A9C41, 0xB26E, 0x4E18, {0x9D, 0x5A, 0x6B, 0x0C, 0x8E, 0x2F, 0x4A, 0x71}};
inline constexpr CLSID CLSID_ZPMJ2KDecoder{
    0x7F3A9C42, 0xB26E, 0x4E18, {0x9D, 0x5A, 0x6B, 0x0C, 0x8E, 0x2F, 0x4A, 0x71}};
inline constexpr CLSID CLSID_ZPMJ2KEncoderPage{
    0x7F3A9C46, 0xB26E, 0x4E18, {0x9D, 0x5A, 0x6B, 0x0C, 0x8E, 0x2F, 0x4A, 0x71}};
inline constexpr CLSID CLSID_ZPMJ2KDecoderPage{
    0x7F3A9C47, 0xB26E, 0x4E18, {0x9D, 0x5A, 0x6B, 0x0C, 0x8E, 0x2F, 0x4A, 0x71}};
inline constexpr IID IID_IMJ2KEncoder{
    0x7F3A9E05, 0xB26E, 0x4E18, {0x9D, 0x5A, 0x6B, 0x0C, 0x8E, 0x2F, 0x4A, 0x71}};
inline constexpr GUID LIBID_ZPMJ2KEncoderLib{
    0x7F3A9E06, 0xB26E, 0x4E18, {0x9D, 0x5A, 0x6B, 0x0C, 0x8E, 0x2F, 0x4A, 0x71}};

inline constexpr wchar_t kEncoderName[] = L"ZEPH MJ2K Encoder (2.0)";
inline constexpr wchar_t kDecoderName[] = L"ZEPH MJ2K Decoder (2.0)";

// One codestream in each sample: the encoder's own output, and the same from other sources.
inline constexpr GUID MEDIASUBTYPE_ZJ2K{
    0x4B324A5A, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID MEDIASUBTYPE_MJ2C{
    0x43324A4D, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
// Spells "mjp2ISOMEDIATYPE". Each sample begins with an eight-byte box header.
inline constexpr GUID MEDIASUBTYPE_MJP2_ISO{
    0x32706A6D, 0x5349, 0x4D4F, {'E', 'D', 'I', 'A', 'T', 'Y', 'P', 'E'}};

// Each value is the compression ratio that it selects.
enum MJ2KQUALITYFACTOR : int {
    Lossless = 1,
    PerfectQuality_1 = 18,
    PerfectQuality_2 = 24,
    QualityFarMoreImportantThanSize = 30,
    QualityMoreImportantThanSize = 40,
    QualityAndSizeAreEquallyImportant = 55,
    SizeMoreImportantThanQuality_1 = 70,
    SizeMoreImportantThanQuality_2 = 90,
    HighCompressionKeepQuality = 110,
    HighCompression = 140,
    HighcompressionFast = 180,
    HypercompressionFast = 220,
    Custom = 18,
};

// Changing the ratio of a connected encoder stops the graph, rebuilds the connections downstream
// and runs the graph again if it was running, so it must not be done from a streaming thread.
struct IZPMJ2KEncoder : IDispatch {
    // The ratio as one of the list above; any other ratio reads and writes as Custom.
    STDMETHOD(get_QualityFactor)(MJ2KQUALITYFACTOR* pVal) = 0;
    STDMETHOD(put_QualityFactor)(MJ2KQUALITYFACTOR pVal) = 0;

    // Uncompressed size over coded size: any number from 1, which means lossless.
    STDMETHOD(get_CompressionRatio)(ULONG* pVal) = 0;
    STDMETHOD(put_CompressionRatio)(ULONG pVal) = 0;

    // The input's format, all zero until there is one. The frame time is in units of 100 ns.
    STDMETHOD(get_AvgTimePerFrame)(ULONG* pVal) = 0;
    STDMETHOD(get_FrameWidth)(ULONG* pVal) = 0;
    STDMETHOD(get_FrameHeight)(ULONG* pVal) = 0;
    STDMETHOD(get_BitsPerPixel)(ULONG* pVal) = 0;
};
