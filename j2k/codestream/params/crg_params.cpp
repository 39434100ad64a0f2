/*
 * Moves component offsets between the store, where they are fractions of a sample with the
 * vertical one first, and the segment, where they are two-byte counts of 1/65536 with the
 * horizontal one first. That is why reading and writing visit field 1 before field 0.
 */
#include "j2k/codestream/params/crg_params.h"

#include <cmath>

namespace j2k {
namespace {

using namespace param;

constexpr float kRegistrationUnits = 65536;

}  // namespace

void CrgParams::CopyFrom(const ParamObject& source, const CopyOptions& options) {
    if (options.VerticalFlip || options.HorizontalFlip) ClearOffsets();
    const int count = source.CountRecords(SRG_O);
    // The last record stands for every later component, so one always remains.
    const int first = std::clamp(count - 1, 0, options.SkipComponents);
    // With three records and SkipComponents 1, records 1 and 2 become 0 and 1; with 5, record 2
    // alone becomes 0.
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
    // Too few bytes, or no components. Offsets read up to here stay set.
    return false;
}

void CrgParams::WriteSegment(ByteSink& sink, const ParamObject*, int) {
    if (!GetFloat(SRG_O)) return;
    BeginSegment(sink, kCRG, 4 * GetComponentCount());
    for (int c = 0; c < GetComponentCount(); ++c) {
        for (const int field : {1, 0}) {
            const float units = GetFloat(SRG_O, c, field).value_or(0) * kRegistrationUnits;
            // An offset of 1.0 would give 65536, which two bytes cannot hold, so it becomes 65535.
            sink.PutWord(std::lround(std::clamp(units, 0.0f, kRegistrationUnits - 1)));
        }
    }
}

}  // namespace j2k
