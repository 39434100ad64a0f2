// Component registration (CRG, A.9.1).
#pragma once

#include "j2k/codestream/params/param_object.h"

namespace j2k {

// Keeps a pair of float offsets per component in SRG_O, whose last record also answers for the
// components after it, so one record can serve the whole image.
class CrgParams final : public ParamObject {
public:
    static constexpr ParamClass kClass = ParamClass::CRG;

    CrgParams() : ParamObject(kClass, {&param::SRG_O}) {}

    void ClearOffsets() { ClearValues(param::SRG_O); }

    void CopyFrom(const ParamObject& source, const CopyOptions& options) override;
    bool ReadSegment(ByteSource& body) override;
    void WriteSegment(ByteSink& sink, const ParamObject* reference, int tilePart) override;
};

}  // namespace j2k
