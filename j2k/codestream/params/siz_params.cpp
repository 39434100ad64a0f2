/*
 * Carries the canvas geometry and the sample format of the components between the parameter store,
 * the SIZ segment and a copy of another store. Copying treats one axis at a time, with field 0
 * vertical and field 1 horizontal, while the segment puts the horizontal value first. Mirroring
 * can leave coordinates negative; they stay so in the store, and writing adds a shift that brings
 * them back into the range of the segment.
 */
#include "j2k/codestream/params/siz_params.h"

#include <climits>
#include <numeric>

#include "j2k/codestream/error.h"
#include "j2k/codestream/params/cod_params.h"

namespace j2k {
namespace {

using namespace param;

constexpr const ParamName* kCanvasPairs[] = {&XYsiz, &XYOsiz, &XYTsiz, &XYTOsiz};
constexpr int kSignedFlag = 0x80;
constexpr std::uint32_t kLastKnownRsiz = 3;

// The fields of one axis, in the order of kCanvasPairs.
struct CanvasAxis {
    int Extent;
    int Offset;
    int TileSize;
    int TileOffset;
};

CanvasAxis ReadAxis(const ParamObject& siz, int field) {
    const auto get = [&](const ParamName& name) { return siz.GetInt(name, 0, field).value_or(0); };
    return {get(XYsiz), get(XYOsiz), get(XYTsiz), get(XYTOsiz)};
}

// Maps each position x to -x, so the range from offset up to extent becomes 1 - extent up to 1 -
// offset. The tile grid now starts where its last tile ended: offset 2, extent 10 and tiles of 4
// from 0 give offset -9, extent -1 and tile offset 1 - 0 - 3 * 4 = -11.
CanvasAxis Mirrored(CanvasAxis axis) {
    // A lone tile grows to a power of two, which keeps the writer's origin shift small.
    if (std::int64_t{axis.TileOffset} + axis.TileSize >= axis.Extent && axis.TileSize <= 1 << 30) {
        // Sizes above 2^30 are left alone, since the next power of two would not fit an int.
        axis.TileSize = static_cast<int>(std::bit_ceil(static_cast<unsigned>(axis.TileSize)));
    }
    const int offset = 1 - axis.Extent;
    const std::int64_t tiles = CeilDiv(std::int64_t{axis.Extent} - axis.TileOffset, axis.TileSize);
    const std::int64_t tileOffset = 1 - axis.TileOffset - tiles * axis.TileSize;
    Require(tileOffset >= INT_MIN, J2kStatus::InvalidParameters);
    return {1 - axis.Offset, offset, axis.TileSize, static_cast<int>(tileOffset)};
}

}  // namespace

int LeastCommonMultiple(std::int64_t a, std::int64_t b) {
    // The operands are tested first, so that std::lcm() runs on values whose multiple fits 64
    // bits.
    Require(a <= INT_MAX && b <= INT_MAX && std::lcm(a, b) <= INT_MAX,
            J2kStatus::InvalidParameters);
    return static_cast<int>(std::lcm(a, b));
}

SizParams::SizParams()
    : ParamObject(kClass, {&Rsiz, &XYsiz, &XYOsiz, &XYTsiz, &XYTOsiz, &Csiz, &Ssiz_signe,
                           &Ssiz_value, &XYRsiz, &Canvas}) {}

void SizParams::CopyFrom(const ParamObject& source, const CopyOptions& options) {
    CopyValue(source, Rsiz);
    for (const int field : {0, 1}) {
        CanvasAxis axis = ReadAxis(source, field ^ options.Transpose);
        // The flips refer to the axes of the copy, so they apply after the transposition has
        // picked the source axis.
        if (field == 0 ? options.VerticalFlip : options.HorizontalFlip) axis = Mirrored(axis);
        SetInt(XYsiz, axis.Extent, 0, field);
        SetInt(XYOsiz, axis.Offset, 0, field);
        SetInt(XYTsiz, axis.TileSize, 0, field);
        SetInt(XYTOsiz, axis.TileOffset, 0, field);
    }

    const int skip = options.SkipComponents;
    const int count = source.GetComponentCount() - skip;
    if (source.GetInt(Csiz)) SetInt(Csiz, count);
    for (int c = 0; c < count; ++c) {
        for (const ParamName* name : {&Ssiz_value, &Ssiz_signe}) {
            if (const auto value = source.GetInt(*name, c + skip)) SetInt(*name, *value, c);
        }
        for (const int field : {0, 1}) {
            const auto factor = source.GetInt(XYRsiz, c + skip, field ^ options.Transpose);
            // The canvas keeps its size when levels are discarded, so the factor grows instead: 2
            // with one level discarded becomes 4.
            if (factor) SetInt(XYRsiz, *factor << options.DiscardLevels, c, field);
        }
    }
}

bool SizParams::ReadSegment(ByteSource& body) {
    if (body.ReadField(2) > kLastKnownRsiz) return false;
    SetInt(Rsiz, kUnrestricted);
    for (const ParamName* name : kCanvasPairs) {
        for (const int field : {1, 0}) {
            // Coordinates must fit an int. A larger tile only reaches further past the image.
            const std::uint32_t value = body.ReadField(4);
            if (value > INT_MAX && name != &XYTsiz) return false;
            SetInt(*name, static_cast<int>(std::min<std::uint32_t>(value, INT_MAX)), 0, field);
        }
    }
    const int count = static_cast<int>(body.ReadField(2));
    SetInt(Csiz, count);
    for (int c = 0; c < count && !body.IsExhausted(); ++c) {
        const int ssiz = body.ReadByte();
        SetBool(Ssiz_signe, ssiz & kSignedFlag, c);
        // The low seven bits hold the depth less one: 0x87 is signed with 8 bits.
        SetInt(Ssiz_value, (ssiz & ~kSignedFlag) + 1, c);
        for (const int field : {1, 0}) SetInt(XYRsiz, body.ReadByte(), c, field);
    }
    return true;
}

// A segment cannot hold negative origins. Moving the canvas by this much leaves the partition into
// tiles and precincts as it is.
Point SizParams::OriginShift() const {
    int shift[2] = {};
    for (const int field : {0, 1}) {
        const CanvasAxis axis = ReadAxis(*this, field);
        if (axis.TileOffset >= 0) continue;
        int step = axis.TileSize;
        if (CodParams* main = FindClass<CodParams>()) {
            // The shift must be a multiple of both periods. Tile offset -11 with tiles of 4 moves
            // by 12, but with a precinct period of 8 the step is 8 and the move 16.
            step = LeastCommonMultiple(step, main->PrecinctPeriod(field));
        }
        const std::int64_t distance = CeilDiv(-std::int64_t{axis.TileOffset}, step) * step;
        // The extent counts as at least 0, because a negative one could hide a distance that does
        // not fit an int.
        Require(distance + std::max(axis.Extent, 0) <= INT_MAX, J2kStatus::InvalidParameters);
        shift[field] = static_cast<int>(distance);
    }
    return {shift[0], shift[1]};
}

void SizParams::WriteSegment(ByteSink& sink, const ParamObject*, int) {
    const int count = GetComponentCount();
    const int profile = GetInt(Rsiz).value_or(kUnrestricted);
    BeginSegment(sink, kSIZ, 36 + 3 * count);
    sink.PutWord(profile == kUnrestricted ? 0 : profile + 1);

    const Point shift = OriginShift();
    for (const ParamName* name : kCanvasPairs) {
        // XYTsiz is a length, not a position, so it does not move.
        const Point value =
            GetPair<Point>(*name).value_or(Point{}) + (name == &XYTsiz ? Point{} : shift);
        sink.PutDword(value.X);
        sink.PutDword(value.Y);
    }
    sink.PutWord(count);
    for (int c = 0; c < count; ++c) {
        const int sign = GetBool(Ssiz_signe, c).value_or(false) ? kSignedFlag : 0;
        sink.PutByte(sign + Writable(GetInt(Ssiz_value, c).value_or(0), 1, kMaxBitDepth) - 1);
        for (const int field : {1, 0}) sink.PutByte(GetInt(XYRsiz, c, field).value_or(0));
    }
}

}  // namespace j2k
