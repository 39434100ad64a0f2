/*
 * Moves region of interest, registration and tile-part length values between the store and their
 * segments, and carries some of them over when a store is copied. Reading returns false for a body
 * that is too short. Writing adds no segment when the values it needs are not set or, for the
 * region of interest, when they would change nothing.
 */
#include "j2k/codestream/params/small_params.h"

#include <cmath>

#include "j2k/codestream/error.h"
#include "j2k/codestream/markers/tile_part_index.h"

namespace j2k {
namespace {

using namespace param;

constexpr int kImplicitRegion = 0;
constexpr int kDefaultRegionLevels = 4;
constexpr float kRegistrationUnits = 65536;

}  // namespace

void RgnParams::Finalize() {
    SetDefault(Srgn_V, kDefaultRegionLevels);
}

void RgnParams::CopyFrom(const ParamObject& source, const CopyOptions&) {
    CopyValue(source, Srgn_Shift);
}

bool RgnParams::ReadSegment(ByteSource& body) {
    if (body.Rest().size() < 2) return false;
    Require(body.ReadByte() == kImplicitRegion, J2kStatus::MarkerRejected);
    SetInt(Srgn_Shift, body.ReadByte());
    return true;
}

void RgnParams::WriteSegment(ByteSink& sink, const ParamObject* reference, int) {
    const int inForce = reference ? static_cast<const RgnParams*>(reference)->GetShift() : 0;
    // A segment names one component, so the object for all of them writes none. A shift already in
    // force is not repeated, and without a reference that is 0.
    if (GetComponent() == kAllComponents || GetShift() == inForce) return;
    BeginOwnSegment(sink, kNoMarker, kRGN, 2);
    sink.PutByte(kImplicitRegion);
    sink.PutByte(GetShift());
}

void CrgParams::CopyFrom(const ParamObject& source, const CopyOptions& options) {
    if (options.VerticalFlip || options.HorizontalFlip) ClearOffsets();
    const int count = source.CountRecords(SRG_O);
    // The last record stands for every later component, so one always remains.
    const int first = std::clamp(count - 1, 0, options.SkipComponents);
    // With 3 records and 5 components skipped, first is 2 and record 2 becomes record 0. With no
    // records the loop does not run.
    for (int record = first; record < count; ++record) {
        for (const int field : {0, 1}) {
            const auto offset = source.GetFloat(SRG_O, record, field ^ options.Transpose);
            SetFloat(SRG_O, offset.value_or(0), record - first, field);
        }
    }
}

bool CrgParams::ReadSegment(ByteSource& body) {
    for (int c = 0; c < GetComponentCount() && body.Rest().size() >= 4; ++c) {
        for (const int field : {1, 0}) {
            SetFloat(SRG_O, static_cast<float>(body.ReadField(2)) / kRegistrationUnits, c, field);
        }
        if (c + 1 == GetComponentCount()) return true;
    }
    return false;
}

void CrgParams::WriteSegment(ByteSink& sink, const ParamObject*, int) {
    if (!GetFloat(SRG_O)) return;
    BeginSegment(sink, kCRG, 4 * GetComponentCount());
    for (int c = 0; c < GetComponentCount(); ++c) {
        for (const int field : {1, 0}) {
            const float units = GetFloat(SRG_O, c, field).value_or(0) * kRegistrationUnits;
            // An offset of 1 would be 65536 units, which does not fit the word, so it is written
            // as 65535; negative ones become 0.
            sink.PutWord(std::lround(std::clamp(units, 0.0f, kRegistrationUnits - 1)));
        }
    }
}

void OrgParams::CopyFrom(const ParamObject& source, const CopyOptions&) {
    CopyValue(source, Ztwx);
    CopyValue(source, Zzwlt);
}

TlmParams::TlmParams()
    : ParamObject(kClass, {&TLM_Index, &TLM_NumOfTileParts, &TLM_ST_Size, &TLM_SP_Size,
                           &TLM_TileIndex, &TLM_TilePartSize, &TLM_FilePosition}) {}

void TlmParams::WriteSegment(ByteSink& sink, const ParamObject*, int) {
    const auto count = GetInt(TLM_NumOfTileParts);
    const auto index = GetInt(TLM_Index);
    const auto st = GetInt(TLM_ST_Size);
    const auto sp = GetInt(TLM_SP_Size);
    if (!count || !index || !st || !sp) return;
    const TlmEntryFormat format{*st, *sp == 1};
    // The comparison above turns any other value of sp into false, so its range needs a test of
    // its own.
    Require(format.IsValid() && (*sp == 0 || *sp == 1) && *count >= 0,
            J2kStatus::InvalidParameters);

    // The 2 stands for the two bytes before the entries. Widening the count keeps the product from
    // overflowing an int.
    BeginSegment(sink, kTLM, 2 + std::int64_t{*count} * format.EntryBytes());
    sink.PutByte(*index);
    sink.PutByte(format.ToStlm());
    // Taken after those two bytes, so the position is that of the first entry.
    if (!sink.HasOverflowed()) SetInt(TLM_FilePosition, static_cast<int>(sink.GetCount()));
    for (int entry = 0; entry < *count; ++entry) {
        sink.PutField(GetInt(TLM_TileIndex, entry).value_or(entry), format.TileIndexBytes);
        sink.PutField(GetInt(TLM_TilePartSize, entry).value_or(-1), format.LengthBytes());
    }
}

}  // namespace j2k
