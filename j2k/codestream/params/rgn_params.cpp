/*
 * Gives the region of interest its default level count and carries its shift to and from RGN
 * segments, which hold a style byte and a shift byte.
 */
#include "j2k/codestream/params/rgn_params.h"

#include "j2k/codestream/error.h"

namespace j2k {
namespace {

using namespace param;

constexpr int kImplicitRegion = 0;
constexpr int kDefaultRegionLevels = 4;
constexpr int kMaxShift = 255;  // SPrgn is a byte.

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
    // The segment is for one component, so the object for all of them writes none. A shift of 0 is
    // still written where the reference has another, because it must override that one.
    if (GetComponent() == kAllComponents || GetShift() == inForce) return;
    BeginOwnSegment(sink, kNoMarker, kRGN, 2);
    sink.PutByte(kImplicitRegion);
    sink.PutByte(Writable(GetShift(), 0, kMaxShift));
}

}  // namespace j2k
