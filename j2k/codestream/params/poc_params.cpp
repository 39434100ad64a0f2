/*
 * Moves progression order changes between POC segments, the parameter store and the Progression
 * struct. ReadSegment unpacks records and stores them through SetProgression, ProgressionList::Get
 * gathers them back one at a time, and WriteSegment packs the ones that the object holds itself.
 * kFields ties these together: one index serves as field number in the store, position in the
 * segment and key to a width in RecordLayout. Walks over the records start at 0 and stop at the
 * first that Get cannot supply, so the numbering must stay without gaps.
 */
#include "j2k/codestream/params/poc_params.h"

#include <array>
#include <numeric>

#include "j2k/codestream/error.h"
#include "j2k/codestream/params/siz_params.h"

namespace j2k {
namespace {

using param::ZPOC_O;

// The fields of a record, in the order of the store and of the segment.
constexpr std::array kFields = {&Progression::FirstResolution, &Progression::FirstComponent,
                                &Progression::LayerEnd,        &Progression::ResolutionEnd,
                                &Progression::ComponentEnd,    &Progression::Order};

// A record takes 7 bytes with one-byte component indexes and 9 with two-byte ones. FieldBytes must
// stay declared ahead of Bytes, which is summed from it during construction.
struct RecordLayout {
    explicit RecordLayout(int componentBytes)
        : FieldBytes{1, componentBytes, 2, 1, componentBytes, 1},
          Bytes(std::accumulate(FieldBytes.begin(), FieldBytes.end(), 0)),
          ComponentLimit(componentBytes == 1 ? 256 : kMaxComponents) {}

    std::array<int, kFields.size()> FieldBytes;
    int Bytes;
    int ComponentLimit;  // What a CEpoc of zero stands for.
};

// The record that a segment holds for `progression` in an image of `components`. Its ends reach no
// further than there is to go, which is all that they can mean.
Progression ToSegmentRecord(Progression progression, const RecordLayout& layout, int components) {
    // The starts, the layer end and the order are checked as they stand, while the two other ends
    // are cut to fit below.
    Writable(progression.FirstResolution, 0, kMaxLevels);
    Writable(progression.FirstComponent, 0, layout.ComponentLimit - 1);
    Writable(progression.LayerEnd, 0, kMaxLayers);
    Writable(progression.Order, kLRCP, kCPRL);
    // A CEpoc of 0 would stand for the limit.
    Require(progression.ResolutionEnd >= 0 && progression.ComponentEnd >= 1,
            J2kStatus::InvalidParameters);
    progression.ResolutionEnd = std::min(progression.ResolutionEnd, kMaxLevels + 1);
    progression.ComponentEnd = std::min(progression.ComponentEnd, components);
    return progression;
}

}  // namespace

// A null records_ selects the span, which is empty by default. A record with a field unset counts
// as absent, just like one past the end.
std::optional<Progression> ProgressionList::Get(int record) const {
    if (!records_) {
        if (record < 0 || record >= std::ssize(listed_)) return std::nullopt;
        return listed_[record];
    }
    const auto values = records_->GetRecord(record);
    if (values.empty()) return std::nullopt;

    Progression progression;
    for (std::size_t field = 0; field < kFields.size(); ++field) {
        if (!values[field]) return std::nullopt;
        progression.*kFields[field] = *values[field];
    }
    return progression;
}

std::vector<Progression> ProgressionList::ListThoseThatOrderPackets(
    int components, const std::function<bool(const Progression&)>& mustStay) const {
    constexpr int kResolutions = kMaxLevels + 1;
    // Holds the highest LayerEnd so far for each component and resolution. After a record with
    // LayerEnd 5, a second one over the same cells is dropped if its LayerEnd is 3 and stays if it
    // is 6.
    std::vector<int> layersReached(static_cast<std::size_t>(components) * kResolutions);
    std::vector<Progression> result;
    for (int record = 0; const auto progression = Get(record); ++record) {
        bool orders = record == 0 || mustStay(*progression);
        const int componentEnd = std::min(progression->ComponentEnd, components);
        const int resolutionEnd = std::min(progression->ResolutionEnd, kResolutions);
        for (int c = std::max(progression->FirstComponent, 0); c < componentEnd; ++c) {
            for (int r = std::max(progression->FirstResolution, 0); r < resolutionEnd; ++r) {
                int& reached = layersReached[c * kResolutions + r];
                // The comparison must come before the update, or no record would seem to reach
                // further.
                orders |= reached < progression->LayerEnd;
                reached = std::max(reached, progression->LayerEnd);
            }
        }
        if (orders) result.push_back(*progression);
    }
    return result;
}

void PocParams::SetProgression(int record, const Progression& progression) {
    for (int field = 0; field < ZPOC_O.Fields; ++field) {
        SetInt(ZPOC_O, progression.*kFields[field], record, field);
    }
}

void PocParams::CopyFrom(const ParamObject& source, const CopyOptions& options) {
    const auto& original = static_cast<const PocParams&>(source);
    for (int record = 0; auto progression = original.GetProgression(record, kOwnValue); ++record) {
        progression->FirstComponent =
            std::max(progression->FirstComponent - options.SkipComponents, 0);
        progression->ComponentEnd -= options.SkipComponents;
        // With two components skipped, the range 1 to 4 becomes 0 to 2, but 0 to 2 would end at 0.
        // Such a record stays, without layers, because a gap would cut off the records after it
        // and WriteSegment refuses an end below 1.
        if (progression->ComponentEnd < 1) {
            progression->ComponentEnd = 1;
            progression->LayerEnd = 0;
        }
        SetProgression(record, *progression);
    }
}

bool PocParams::ReadSegment(ByteSource& body) {
    const RecordLayout layout(ComponentIndexBytes());
    int record = 0;
    // A remainder shorter than a record is left unread, and a body without one whole record makes
    // the result false.
    for (; std::ssize(body.Rest()) >= layout.Bytes; ++record) {
        Progression progression;
        for (int field = 0; field < ZPOC_O.Fields; ++field) {
            progression.*kFields[field] =
                static_cast<int>(body.ReadField(layout.FieldBytes[field]));
        }
        Require(progression.Order <= kCPRL, J2kStatus::MarkerRejected);
        if (progression.ComponentEnd == 0) progression.ComponentEnd = layout.ComponentLimit;
        SetProgression(record, progression);
    }
    return record > 0;
}

// A tile that changes its progression again later must name its first one itself.
bool PocParams::Repeats(const PocParams& reference) const {
    const PocParams* next = Find<PocParams>(GetTile(), kAllComponents, 1);
    if (next && next->GetProgression(0)) return false;
    // Both lists must run out at the same record, so a list that is only the beginning of the
    // other is no repeat.
    for (int record = 0;; ++record) {
        const auto progression = GetProgression(record);
        if (progression != reference.GetProgression(record)) return false;
        if (!progression) return true;
    }
}

void PocParams::WriteSegment(ByteSink& sink, const ParamObject* reference, int tilePart) {
    const int count = CountRecords(ZPOC_O, kOwnValue);
    if (tilePart != GetInstance() || count == 0) return;
    if (reference && Repeats(static_cast<const PocParams&>(*reference))) return;

    const RecordLayout layout(ComponentIndexBytes());
    BeginSegment(sink, kPOC, count * layout.Bytes);
    for (int record = 0; record < count; ++record) {
        // An incomplete record falls back to the default one, whose ComponentEnd of 0 fails the
        // check in ToSegmentRecord.
        const Progression progression = ToSegmentRecord(
            GetProgression(record).value_or(Progression{}), layout, GetComponentCount());
        for (int field = 0; field < ZPOC_O.Fields; ++field) {
            sink.PutField(progression.*kFields[field], layout.FieldBytes[field]);
        }
    }
}

}  // namespace j2k
