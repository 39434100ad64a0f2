/*
 * Turns the GUIDs and compression values of media types into text, and tells from a subtype's
 * bytes how it was made. Each lookup searches a small constant table first, whose names last as
 * long as the module. What has no name there is passed to GetGuidName, which writes the GUID
 * itself into a buffer of the calling thread.
 */
#include "src/multimedia/dshowflt/common/video/type_names.h"

#include <cstring>
#include <span>

#include "src/multimedia/dshowflt/baseclasses/media/video_format.h"
#include "src/multimedia/dshowflt/common/system/guids.h"
#include "src/multimedia/dshowflt/common/system/text.h"

namespace {

// The row refers to its GUID instead of copying it, so the GUID must outlive the table.
struct GuidName {
    const GUID& Guid;
    const char* Name;
};

// The platform's values, which MinGW's headers lack.
constexpr GUID kDtvCaptions = {
    0xFB77E152, 0x53B2, 0x499C, {0xB4, 0x6B, 0x50, 0x9F, 0xC3, 0x3E, 0xDF, 0xD7}};
constexpr GUID kMsTvCaptions = {
    0xB88B8A89, 0xB049, 0x4C80, {0xAD, 0xCF, 0x58, 0x98, 0x98, 0x5E, 0x22, 0xC1}};

// The name is the argument's own spelling, so the two cannot drift apart. The two caption types
// are written out in their rows, because their constants here are named differently.
#define NAMED(guid) \
    GuidName {      \
        guid, #guid \
    }

const GuidName kSpecialNames[] = {NAMED(GUID_NULL), NAMED(MEDIASUBTYPE_UDPStream)};

const GuidName kMajorTypeNames[] = {
    NAMED(MEDIATYPE_Video),
    NAMED(MEDIATYPE_Audio),
    NAMED(MEDIATYPE_Text),
    NAMED(MEDIATYPE_Midi),
    NAMED(MEDIATYPE_Stream),
    NAMED(MEDIATYPE_Interleaved),
    NAMED(MEDIATYPE_File),
    NAMED(MEDIATYPE_ScriptCommand),
    NAMED(MEDIATYPE_AUXLine21Data),
    {kDtvCaptions, "MEDIATYPE_DTVCCData"},
    {kMsTvCaptions, "MEDIATYPE_MSTVCaption"},
    NAMED(MEDIATYPE_VBI),
    NAMED(MEDIATYPE_Timecode),
    NAMED(MEDIATYPE_LMRT),
    NAMED(MEDIATYPE_URL_STREAM),
};

const GuidName kFormatTypeNames[] = {
    NAMED(FORMAT_VideoInfo),  NAMED(FORMAT_VideoInfo2),    NAMED(FORMAT_WaveFormatEx),
    NAMED(FORMAT_MPEG2Video), NAMED(FORMAT_MPEG2Audio),    NAMED(FORMAT_DVD_LPCMAudio),
    NAMED(FORMAT_DolbyAC3),   NAMED(FORMAT_DvInfo),        NAMED(FORMAT_None),
    NAMED(FORMAT_MPEGVideo),  NAMED(FORMAT_ZGRYVideoInfo), NAMED(FORMAT_MPEGStreams),
};

#undef NAMED

// GUID_NULL has a row because this table is searched before GetGuidName, which would call it
// "GUID_NULL".
const GuidName kTimeFormatNames[] = {
    {TIME_FORMAT_MEDIA_TIME, "Time"},
    {TIME_FORMAT_FRAME, "Frame"},
    {TIME_FORMAT_BYTE, "Byte"},
    {TIME_FORMAT_SAMPLE, "Sample"},
    {TIME_FORMAT_FIELD, "Field"},
    {GUID_NULL, "None"},
    {TIME_FORMAT_ABSOLUTE, "Absolute time"},
};

// The index is the biCompression value, from BI_RGB at 0 to BI_PNG at 5, so the order is fixed.
constexpr const char* kCompressionNames[] = {"RGB", "RLE8", "RLE4", "BITFIELDS", "JPEG", "PNG"};

const char* FindName(std::span<const GuidName> names, const GUID& guid) {
    for (const GuidName& row : names) {
        if (row.Guid == guid) return row.Name;
    }
    return nullptr;
}

const char* NameOrText(std::span<const GuidName> names, const GUID& guid) {
    const char* name = FindName(names, guid);
    return name ? name : GetGuidName(guid);
}

}  // namespace

SubtypeForm ClassifySubtypeGuid(GUID subtype) {
    // The GUID is rebuilt from its first four bytes; if that gives the same GUID, the other twelve
    // are the common tail. Small numbers such as BI_BITFIELDS pass as well as letters.
    if (subtype == FourCCSubtype(subtype.Data1)) return SubtypeForm::FourCC;
    const char* tail = reinterpret_cast<const char*>(&subtype) + sizeof subtype.Data1;
    // Twelve bytes are compared as they lie in memory, which leaves out the literal's terminator.
    const bool iso = std::memcmp(tail, "ISOMEDIATYPE", sizeof subtype - sizeof subtype.Data1) == 0;
    return iso ? SubtypeForm::IsoMedia : SubtypeForm::Other;
}

const char* GetGuidName(const GUID& guid) {
    if (const char* name = FindName(kSpecialNames, guid)) return name;
    // The major type, format type and time format lookups fall back on this ring too, so all their
    // texts count together towards the four that a thread can hold at once.
    thread_local TextRing<4, kGuidTextSize> texts;
    char* text = texts.Next().data();
    GuidToNarrowString(text, guid);
    return text;
}

const char* GetMajorTypeName(const GUID& majorType) {
    return NameOrText(kMajorTypeNames, majorType);
}

const char* GetFormatTypeName(const GUID& formatType) {
    return NameOrText(kFormatTypeNames, formatType);
}

const char* GetTimeFormatName(const GUID* timeFormat) {
    return timeFormat ? NameOrText(kTimeFormatNames, *timeFormat) : "(NULL)";
}

const char* GetBiCompressionName(const GUID& subtype) {
    if (ClassifySubtypeGuid(subtype) != SubtypeForm::FourCC) return GetGuidName(subtype);
    if (subtype.Data1 < std::size(kCompressionNames)) return kCompressionNames[subtype.Data1];
    // A ring apart from that of GetGuidName. The text takes 17 characters and its terminator.
    thread_local TextRing<4, 30> texts;
    // The precision stops the read after four bytes, as Data1 has no terminator. YUY2 gives
    // "0x32595559 (YUY2)".
    return FormatText(texts.Next(), "0x%08lX (%4.4s)", subtype.Data1,
                      reinterpret_cast<const char*>(&subtype.Data1));
}
