// The boxes that say what the components mean: colour space, channels, mapping and palette.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "src/multimedia/dshowflt/qvmj2k/boxes/box_reader.h"

namespace {

// The METH field of the colour specification box.
enum ColourMethod : std::uint8_t { kEnumerated = 1, kRestrictedIcc = 2, kAnyIcc = 3 };

// Zero for a value that names no colour space that we know.
std::int32_t ChannelsOf(std::uint32_t space) {
    using namespace j2k;
    switch (space) {
    case kBilevel:
    case kBilevel2:
    case kGreyscale: return 1;
    case kCmyk:
    case kYcck: return 4;
    case kYCbCr1:
    case kYCbCr2:
    case kYCbCr3:
    case kPhotoYcc: return 3;
    // The range test relies on the codes from kCmy to kEsycc that have no case above all having
    // three channels. The cases are matched first, so a code listed there keeps its own count.
    default: return space >= kCmy && space <= kEsycc ? 3 : 0;
    }
}

// An illuminant is either a named one or the letters CT in the upper half with a temperature in
// the lower: 0x43541964 is stored as the bare tag and 0x1964 = 6500. For other values the
// temperature stays at the 0 that ReadColourSpec has set.
void SetIlluminant(j2k::ColourSpecInfo& colour, std::uint32_t illuminant) {
    constexpr std::uint32_t kTemperatureTag = BoxCode("CT\0\0");
    colour.Illuminant = illuminant;
    if ((illuminant & kTemperatureTag) == kTemperatureTag) {
        colour.Illuminant = kTemperatureTag;
        colour.ColourTemperature = static_cast<std::uint16_t>(illuminant);
    }
    if (illuminant == BoxCode("\0D50")) colour.ColourTemperature = 5000;
    if (illuminant == BoxCode("\0D65")) colour.ColourTemperature = 6500;
    if (illuminant == BoxCode("\0D75")) colour.ColourTemperature = 7500;
}

// A depth byte of the palette box, negative for a signed column.
std::int32_t ColumnDepth(std::uint8_t code) {
    constexpr std::uint8_t kSigned = 0x80;
    const std::int32_t bits = (code & ~kSigned) + 1;
    return code & kSigned ? -bits : bits;
}

// Values are padded to whole bytes, so a depth of 10 takes (10 + 7) / 8 = 2.
std::size_t BytesPerValue(std::int32_t depth) {
    return (std::abs(depth) + 7) / 8;
}

// The mask drops padding bits above the depth, then the full range maps to 0..255, rounded down:
// at 10 bits 1023 gives 255 and 512 gives 127. ReadPalette limits the depth to 38 bits, so neither
// the shift nor the product overflows.
std::int32_t ScaleToByte(std::uint64_t value, std::int32_t depth) {
    const std::uint64_t largest = (std::uint64_t{1} << std::abs(depth)) - 1;
    return static_cast<std::int32_t>((value & largest) * 255 / largest);
}

}  // namespace

// I.5.3.3.
BoxStatus BoxReader::ReadColourSpec() {
    j2k::ColourSpecInfo& colour = info_->ColourSpec;
    const std::uint8_t method = Read<std::uint8_t>().value_or(0);
    colour.Precedence = static_cast<std::int8_t>(Read<std::uint8_t>().value_or(0));
    Skip(1);  // The approximation.
    // A file may hold several colour boxes. The reset keeps the parameters of an earlier one from
    // showing through where this one has none, and -1 remains in any Lab field that is not read.
    colour.LabRange = colour.LabOffset = {-1, -1, -1};
    colour.Illuminant = colour.ColourTemperature = 0;

    BoxStatus status = BoxStatus::Ok;
    switch (method) {
    case kEnumerated: status = ReadEnumeratedColour(); break;
    case kRestrictedIcc:
    // The profile itself is not read; SkipRest below passes over it.
    case kAnyIcc: colour.ColourSpace = j2k::kIccProfile; break;
    default: status = ReadVendorColour();
    }
    // The flag is only ever raised here, so a later box of another method does not take it back.
    info_->HasEnumColour |= colour.HasEnumColourSpace;
    SkipRest();
    return status;
}

BoxStatus BoxReader::ReadEnumeratedColour() {
    const auto space = Read<std::uint32_t>();
    // Zero stands for a missing field as well as an unknown code. Both are refused before the
    // colour description is changed.
    const std::int32_t channels = space ? ChannelsOf(*space) : 0;
    if (channels == 0) return BoxStatus::Malformed;

    j2k::ColourSpecInfo& colour = info_->ColourSpec;
    colour.ColourSpace = static_cast<std::int32_t>(*space);
    colour.ColourChannels = channels;
    colour.HasEnumColourSpace = true;
    if (*space == j2k::kCieLab || *space == j2k::kCieJab) ReadLabParameters();
    return BoxStatus::Ok;
}

// Range and offset alternate, axis by axis. The first missing value ends the reading, so a box
// without parameters keeps -1 in all six fields and an illuminant of 0. Only CIELab has an
// illuminant after them.
void BoxReader::ReadLabParameters() {
    j2k::ColourSpecInfo& colour = info_->ColourSpec;
    for (std::size_t axis = 0; axis < colour.LabRange.size(); ++axis) {
        for (std::int32_t* field : {&colour.LabRange[axis], &colour.LabOffset[axis]}) {
            const auto value = Read<std::uint32_t>();
            if (!value) return;
            *field = static_cast<std::int32_t>(*value);
        }
    }
    if (colour.ColourSpace == j2k::kCieLab) {
        SetIlluminant(colour, Read<std::uint32_t>().value_or(0));
    }
}

BoxStatus BoxReader::ReadVendorColour() {
    j2k::ColourSpecInfo& colour = info_->ColourSpec;
    colour.ColourChannels = 0;
    colour.ColourSpace = j2k::kVendorColour;
    ReadBytes(colour.VendorColourId);
    // The old vendor data is replaced only after the whole remainder has arrived, so a truncated
    // box leaves it as it was.
    auto data = ReadRest();
    if (!data) return BoxStatus::Malformed;
    colour.VendorData = std::move(*data);
    colour.VendorDataLength = static_cast<std::uint32_t>(colour.VendorData.size());
    return BoxStatus::Ok;
}

// I.5.3.6.
BoxStatus BoxReader::ReadChannelDefs() {
    constexpr std::uint16_t kLastType = 2;  // Premultiplied opacity.
    constexpr std::uint16_t kUnassociated = 0xFFFF;
    const auto readField = [this] { return Read<std::uint16_t>().value_or(0); };

    auto& associations = info_->ChannelDefs.Association;
    const std::size_t count = readField();
    for (std::size_t i = 0; i < std::min(count, associations.size()); ++i) {
        readField();  // The channel's number: the position in the box counts instead.
        const std::uint16_t type = readField();
        const std::uint16_t colour = readField();
        // Colours are numbered from 1 in the box and from 0 here: 1 becomes 0 and 3 becomes 2.
        // Zero, which means the whole image, also becomes 0. The subtraction is done in int, so it
        // reaches -1 and not 65535 before max lifts it. Channels of another type or without a
        // colour keep the entry they had.
        if (type <= kLastType && colour != kUnassociated) associations[i] = std::max(colour - 1, 0);
    }
    // Definitions beyond the array are passed over, six bytes each, so that the next header is
    // read from the right place.
    if (count > associations.size()) {
        constexpr std::size_t kDefinitionSize = 6;
        Skip(static_cast<std::uint32_t>((count - associations.size()) * kDefinitionSize));
    }
    info_->ChannelDefs.Present = info_->HasChannelDefs = true;
    return BoxStatus::Ok;
}

// I.5.3.5.
BoxStatus BoxReader::ReadComponentMap() {
    constexpr std::size_t kEntrySize = 4;
    // A second mapping box is refused without being read, and the first one stays in force.
    const auto content = info_->Mapping.Present ? std::nullopt : ReadRest();
    if (!content) return BoxStatus::Malformed;

    j2k::ComponentMapInfo mapping;
    // Each entry is a two-byte component number, a mapping type and a palette column. The bytes 00
    // 02 01 00 send component 2 through column 0, while 00 02 00 00 use it directly, marked by
    // column -1. A remainder shorter than an entry is ignored.
    for (std::span rest(*content); rest.size() >= kEntrySize; rest = rest.subspan(kEntrySize)) {
        const bool throughPalette = rest[2] != 0;
        mapping.Entries.push_back({.Component = std::uint32_t(BigEndian(rest.first(2))),
                                   .PaletteColumn = throughPalette ? rest[3] : -1});
    }
    mapping.EntryCount = mapping.EntryCapacity = static_cast<std::int32_t>(mapping.Entries.size());
    mapping.Present = info_->HasMapping = true;
    // The map is built aside and moved in last, so running out of memory on the way leaves info_
    // without a half-filled one.
    info_->Mapping = std::move(mapping);
    return BoxStatus::Ok;
}

// I.5.3.4.
BoxStatus BoxReader::ReadPalette() {
    constexpr std::int32_t kDeepestColumn = 38;
    constexpr std::int32_t kDeepestReported = 32;
    if (info_->Palette.Present) return BoxStatus::Malformed;
    const auto entryCount = Read<std::uint16_t>();
    const auto columnCount = Read<std::uint8_t>();
    const auto content = ReadRest();
    // The content starts with one depth byte for each column, and the values follow.
    if (!entryCount || !columnCount || !content || content->size() < *columnCount) {
        return BoxStatus::Malformed;
    }

    j2k::PaletteInfo palette;
    palette.EntryCount = *entryCount;
    palette.ColumnCount = *columnCount;
    palette.Columns.resize(*columnCount);
    for (const std::uint8_t code : std::span(*content).first(*columnCount)) {
        palette.ColumnDepths.push_back(ColumnDepth(code));
    }
    auto values = std::span(*content).subspan(*columnCount);
    // Values are stored entry by entry: with three columns, value 4 is column 1 of the second
    // entry. With no columns the product is 0, so the remainder below is never taken by zero.
    for (std::int32_t i = 0; i < palette.EntryCount * palette.ColumnCount; ++i) {
        const std::int32_t column = i % palette.ColumnCount;
        const std::int32_t depth = palette.ColumnDepths[column];
        const std::size_t size = BytesPerValue(depth);
        // The depth has to be checked before ScaleToByte, which shifts by it; the field can state
        // up to 128 bits.
        if (std::abs(depth) > kDeepestColumn || values.size() < size) return BoxStatus::Malformed;
        palette.Columns[column].push_back(ScaleToByte(BigEndian(values.first(size)), depth));
        values = values.subspan(size);
    }
    // Depths are clamped only now because the loop above needs the true ones: a column of 38 bits
    // takes five bytes per value, one of 32 only four. The sign survives the clamp.
    for (std::int32_t& depth : palette.ColumnDepths) {
        depth = std::clamp(depth, -kDeepestReported, kDeepestReported);
    }
    palette.Present = info_->HasPalette = true;
    info_->Palette = std::move(palette);
    return BoxStatus::Ok;
}
