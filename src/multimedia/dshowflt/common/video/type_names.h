// Readable names for the identifiers in a media type. An identifier without a name is given in its
// text form, which outlasts the calling thread's next three calls.
#pragma once

#include <windows.h>

// Identifiers of the filter family.
inline constexpr GUID TIME_FORMAT_ABSOLUTE = {
    0x7F3A9F01, 0xB26E, 0x4E18, {0x9D, 0x5A, 0x6B, 0x0C, 0x8E, 0x2F, 0x4A, 0x71}};
inline constexpr GUID MEDIASUBTYPE_UDPStream = {
    0x7F3A9F02, 0xB26E, 0x4E18, {0x9D, 0x5A, 0x6B, 0x0C, 0x8E, 0x2F, 0x4A, 0x71}};

enum class SubtypeForm {
    FourCC,
    IsoMedia,  // A four-character code followed by "ISOMEDIATYPE".
    Other,
};

SubtypeForm ClassifySubtypeGuid(GUID subtype);

const char* GetGuidName(const GUID& guid);
const char* GetMajorTypeName(const GUID& majorType);
const char* GetFormatTypeName(const GUID& formatType);
const char* GetTimeFormatName(const GUID* timeFormat);
// For a subtype that is made from a biCompression value.
const char* GetBiCompressionName(const GUID& subtype);
