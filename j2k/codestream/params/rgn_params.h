// The region of interest (RGN, A.6.3).
#pragma once

#include "j2k/codestream/params/param_object.h"

namespace j2k {

// Of the three attributes, only the shift is read from, written to or copied between objects;
// Srgn_V and Srgn_H stay out of the segment.
class RgnParams final : public ParamObject {
public:
    static constexpr ParamClass kClass = ParamClass::RGN;

    RgnParams() : ParamObject(kClass, {&param::Srgn_Shift, &param::Srgn_V, &param::Srgn_H}) {}

    // An unset shift counts as 0, so WriteSegment can compare it directly.
    int GetShift() const { return GetInt(param::Srgn_Shift).value_or(0); }

    void Finalize() override;
    void CopyFrom(const ParamObject& source, const CopyOptions& options) override;
    bool ReadSegment(ByteSource& body) override;
    void WriteSegment(ByteSink& sink, const ParamObject* reference, int tilePart) override;
};

}  // namespace j2k
