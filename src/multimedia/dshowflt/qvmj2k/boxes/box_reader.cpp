// The walk over the boxes, and the boxes that describe the file and the picture's geometry.
#include "src/multimedia/dshowflt/qvmj2k/boxes/box_reader.h"

#include <algorithm>
#include <limits>
#include <new>

namespace {

constexpr std::uint32_t kHeaderSize = 8;
constexpr std::uint32_t kExtendedHeaderSize = 16;

// The length fields that are no lengths (I.4).
constexpr std::uint32_t kRunsToEnd = 0;
constexpr std::uint32_t kExtendedLength = 1;

// Content is counted in 32 bits, so this is both the largest length accepted and the length
// assumed for a box that runs to the end of the stream.
constexpr std::uint32_t kUnbounded = std::numeric_limits<std::uint32_t>::max();

// The children of these boxes are walked as if they stood at the top level, and the superbox's own
// length is not checked against them. The resolution box also holds boxes but is absent here,
// because ReadResolution reads its children itself and checks their sizes.
constexpr bool IsSuperbox(std::uint32_t type) {
    return type == BoxCode("jp2h") || type == BoxCode("jpch");
}

// Converts numerator / denominator * 10^exponent dots per metre to whole dots per inch, rounded to
// nearest: 11811 / 1 with exponent 0 gives 299.9994, and adding 0.5 before the cut makes it 300. A
// zero denominator gives 0. The exponent may be as high as 127, so the result is capped before the
// cast, which is undefined for a double that does not fit.
std::int32_t DotsPerInch(double numerator, double denominator, std::int8_t exponent) {
    constexpr double kMetresPerInch = 0.0254;
    constexpr double kLargest = std::numeric_limits<std::int32_t>::max();
    if (denominator == 0) return 0;
    double perMetre = numerator / denominator;
    for (; exponent > 0; --exponent) perMetre *= 10.0;
    for (; exponent < 0; ++exponent) perMetre *= double{0.1f};
    return static_cast<std::int32_t>(std::min(perMetre * kMetresPerInch + 0.5, kLargest));
}

}  // namespace

// The first header is read here because ParseHeaderBoxes expects a current box on entry. A null
// info fails in Attach, before any byte is taken from the stream.
BoxStatus BoxReader::ReadStreamInfo(ZPM::iCompressedStream& stream, j2k::J2kStreamInfo* info) {
    BoxStatus status = Attach(stream, info);
    if (status == BoxStatus::Ok) status = ReadBoxHeader();
    return status == BoxStatus::Ok ? ParseHeaderBoxes() : status;
}

BoxStatus BoxReader::Attach(ZPM::iCompressedStream& stream, j2k::J2kStreamInfo* info) {
    stream_ = &stream;
    info_ = info;
    return info ? BoxStatus::Ok : BoxStatus::NoStreamInfo;
}

BoxStatus BoxReader::ReadBoxHeader() {
    // ReadBytes refuses to pass bytesLeft_, which still belongs to the previous box. Sixteen bytes
    // leave room for the short header and, if one follows, the extended length.
    bytesLeft_ = kExtendedHeaderSize;
    const auto header = Read<std::uint64_t>();
    if (!header) return BoxStatus::Malformed;
    boxLength_ = static_cast<std::uint32_t>(*header >> 32);
    boxType_ = static_cast<std::uint32_t>(*header);
    if (trace_) {
        trace_("\n Box %c%c%c%c  ,Size %d", char(boxType_ >> 24), char(boxType_ >> 16),
               char(boxType_ >> 8), char(boxType_), int(boxLength_));
    }

    // boxLength_ keeps the raw field, so it stays 0 for a box that runs to the end, and
    // ParseHeaderBoxes relies on that. The real length lives in the local variable and in
    // bytesLeft_.
    const bool extended = boxLength_ == kExtendedLength;
    const std::uint32_t headerSize = extended ? kExtendedHeaderSize : kHeaderSize;
    std::uint64_t length = boxLength_ == kRunsToEnd ? kUnbounded : boxLength_;
    if (extended) length = Read<std::uint64_t>().value_or(0);
    // The length includes the header, so a box of 20 bytes with a short header leaves 12 of
    // content. A smaller length than the header would wrap the subtraction below. An extended
    // length that could not be read arrives as 0 and is refused here too.
    if (length < headerSize || length > kUnbounded) return BoxStatus::Malformed;
    bytesLeft_ = static_cast<std::uint32_t>(length - headerSize);
    return BoxStatus::Ok;
}

// Walks from the current box to the codestream box. ReadBoxHeader reads on from wherever the
// stream stands, so a box reader has to consume its content, or the leftover would be taken for
// the next header. The vectors that the colour, mapping and palette readers fill may run out of
// memory, which is reported as a malformed box.
BoxStatus BoxReader::ParseHeaderBoxes() try {
    BoxStatus status = BoxStatus::Ok;
    while (boxType_ != BoxCode("jp2c")) {
        // A superbox needs no reading: the next header is that of its first child.
        if (!IsSuperbox(boxType_)) {
            status = ReadBox();
            // A box that runs to the end has no successor. The test applies to plain boxes only,
            // since a superbox of that length still has children to visit.
            if (status != BoxStatus::Ok || boxLength_ == kRunsToEnd) break;
        }
        // A header that cannot be read ends the walk without changing the status, so a stream that
        // simply stops after its last box still counts as Ok.
        if (ReadBoxHeader() != BoxStatus::Ok) break;
    }
    return status;
} catch (const std::bad_alloc&) {
    return BoxStatus::Malformed;
}

BoxStatus BoxReader::ReadBox() {
    switch (boxType_) {
    case BoxCode("ihdr"): return ReadImageHeader();
    case BoxCode("colr"): return ReadColourSpec();
    case BoxCode("cdef"): return ReadChannelDefs();
    case BoxCode("cmap"): return ReadComponentMap();
    case BoxCode("pclr"): return ReadPalette();
    case BoxCode("res "): return ReadResolution();
    case BoxCode("rreq"): return ReadReaderRequirements();
    case BoxCode("ftyp"): return ReadFileType();
    default:
        if (trace_) trace_("........ Uknow Marker ");
        SkipRest();
        return BoxStatus::Ok;
    }
}

// I.5.3.1.
BoxStatus BoxReader::ReadImageHeader() {
    // Byte arrays have no alignment needs, so the struct has no padding and its size is the 14
    // bytes of the box's content. Three components with a depth field of 7 give 3 * (7 + 1) = 24
    // bits.
    struct {
        std::uint8_t Height[4], Width[4], Components[2], DepthLess1, Others[3];
    } box;
    if (ReadBytes({reinterpret_cast<std::uint8_t*>(&box), sizeof box})) {
        info_->ImageHeight = static_cast<std::uint32_t>(BigEndian(box.Height));
        info_->ImageWidth = static_cast<std::uint32_t>(BigEndian(box.Width));
        info_->ImageBits =
            static_cast<std::uint32_t>(BigEndian(box.Components) * (box.DepthLess1 + 1));
    }
    return BoxStatus::Ok;
}

// I.5.3.7: a superbox of a capture resolution, a display resolution or both.
BoxStatus BoxReader::ReadResolution() {
    constexpr std::uint32_t kChildSize = 18;
    if (bytesLeft_ != kChildSize && bytesLeft_ != 2 * kChildSize) return BoxStatus::Malformed;

    BoxStatus status = BoxStatus::Ok;
    // Each child is 8 bytes of header and 10 of content. The number of children has to be taken
    // first, because ReadBoxHeader replaces bytesLeft_ with the child's own count.
    for (std::uint32_t children = bytesLeft_ / kChildSize; children > 0; --children) {
        if (ReadBoxHeader() != BoxStatus::Ok || boxLength_ != kChildSize ||
            (boxType_ != BoxCode("resc") && boxType_ != BoxCode("resd"))) {
            return BoxStatus::Malformed;
        }
        status = ReadResolutionBody();
    }
    info_->HasResolution = true;
    return status;
}

BoxStatus BoxReader::ReadResolutionBody() {
    struct {
        std::uint8_t Vrn[2], Vrd[2], Hrn[2], Hrd[2];
        std::int8_t Vre, Hre;
    } box;
    if (!ReadBytes({reinterpret_cast<std::uint8_t*>(&box), sizeof box})) {
        return BoxStatus::Malformed;
    }
    // A capture resolution is read to move the stream past it, but its values are not kept.
    if (boxType_ == BoxCode("resd")) {
        info_->DisplayDpiY = DotsPerInch(BigEndian(box.Vrn), BigEndian(box.Vrd), box.Vre);
        info_->DisplayDpiX = DotsPerInch(BigEndian(box.Hrn), BigEndian(box.Hrd), box.Hre);
    }
    return BoxStatus::Ok;
}

BoxStatus BoxReader::ReadReaderRequirements() {
    const std::uint32_t maskLength = Read<std::uint8_t>().value_or(0);
    ReadRequirementMask(info_->FileType.FullyUnderstandMask, maskLength);
    ReadRequirementMask(info_->FileType.DecodeCompletelyMask, maskLength);
    SkipRest();
    return BoxStatus::Ok;
}

// Packs the bytes into words from the most significant end: byte 0 fills the top of word 0, and
// byte 5 goes to bits 16 to 23 of word 1. Bytes beyond the span are still read, because the next
// mask starts after them. The bits are ORed in, so the words must start at zero.
void BoxReader::ReadRequirementMask(std::span<std::uint32_t> mask, std::uint32_t length) {
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint32_t byte = Read<std::uint8_t>().value_or(0);
        if (i < mask.size_bytes()) mask[i / 4] |= byte << (24 - 8 * (i % 4));
    }
}

// I.5.2.
BoxStatus BoxReader::ReadFileType() {
    const auto brand = Read<std::uint32_t>();
    Skip(sizeof(std::uint32_t));  // The minor version.

    bool jp2 = false, jpx = false, jpxBaseline = false;
    // Read fails once fewer than four bytes of the box are left, and that ends the list.
    while (const auto entry = Read<std::uint32_t>()) {
        jp2 |= entry == BoxCode("jp2 ");
        jpxBaseline |= entry == BoxCode("jpxb");
        jpx |= entry == BoxCode("jpx ") || jpxBaseline;
    }
    if (!jp2 && !jpx) return BoxStatus::Malformed;

    j2k::FileTypeInfo& fileType = info_->FileType;
    // Without a JPX entry the list must have named JP2, or the check above would have returned. A
    // file branded "jpx " that lists both codes gets Jp2Listed but not Jp2Compatible.
    fileType.Jp2Compatible = brand == BoxCode("jp2 ") || !jpx;
    fileType.Jp2Listed = jp2;
    fileType.JpxBaseline = jpxBaseline;
    fileType.NoFileTypeBox = false;
    return BoxStatus::Ok;
}

BoxStatus BoxReader::ReadPlaceholder(PlaceholderInfo& placeholder) {
    enum Flag : std::uint32_t { kOriginal = 1, kEquivalent = 2, kCodestream = 4 };
    const auto readWord = [this] { return Read<std::uint32_t>().value_or(0); };
    const auto readIdentifier = [this] { return std::uint32_t(Read<std::uint64_t>().value_or(0)); };
    const auto readReference = [&] {
        // The fields are read in separate steps because their order in the box differs from that
        // in PlaceholderInfo: an identifier of 8 bytes, then the length, then the type.
        PlaceholderInfo reference{.Identifier = readIdentifier()};
        reference.BoxLength = readWord();
        reference.BoxType = readWord();
        return reference;
    };

    const std::uint32_t flags = readWord();
    // The original's 16 bytes are present whether or not its flag is set, so they must be read to
    // reach what follows. The same holds for the equivalent when only the codestream flag is set.
    const PlaceholderInfo original = readReference();
    placeholder = flags & kOriginal ? original : PlaceholderInfo{};
    if (!(flags & (kEquivalent | kCodestream))) return BoxStatus::Ok;

    const PlaceholderInfo equivalent = readReference();
    if (flags & kCodestream) {
        placeholder = {.Kind = PlaceholderInfo::Kinds::Codestream,
                       .BoxType = BoxCode("jp2c"),
                       .CodestreamIdentifier = readIdentifier(),
                       .CodestreamCount = 1};
    } else {
        placeholder = flags & kOriginal ? original : equivalent;
        placeholder.Kind = PlaceholderInfo::Kinds::Equivalent;
    }
    return BoxStatus::Ok;
}

bool BoxReader::ReadBytes(std::span<std::uint8_t> bytes) {
    // An oversized request fails before it touches the stream. If the stream itself delivers too
    // little, bytesLeft_ still drops by what was taken.
    if (bytes.size() > bytesLeft_) return false;
    const std::uint32_t delivered = stream_->Read(bytes.data(), std::uint32_t(bytes.size()));
    bytesLeft_ -= delivered;
    return delivered == bytes.size();
}

// The copy grows with the bytes that arrive, not by the length that the box claims.
std::optional<std::vector<std::uint8_t>> BoxReader::ReadRest() {
    constexpr std::uint32_t kStep = 4096;
    std::vector<std::uint8_t> content;
    // An empty remainder yields an empty vector, not nullopt, which is kept for a stream that ends
    // too early.
    while (bytesLeft_ > 0) {
        const std::uint32_t count = std::min(bytesLeft_, kStep);
        content.resize(content.size() + count);
        if (!ReadBytes(std::span(content).last(count))) return std::nullopt;
    }
    return content;
}

void BoxReader::Skip(std::uint32_t count) {
    bytesLeft_ -= stream_->Skip(std::min(count, bytesLeft_));
}

// Up to eight bytes fit, and the bytes 01 02 give 258. With more, the leading ones would be
// shifted out.
std::uint64_t BoxReader::BigEndian(std::span<const std::uint8_t> bytes) {
    std::uint64_t value = 0;
    for (const std::uint8_t byte : bytes) value = value << 8 | byte;
    return value;
}
