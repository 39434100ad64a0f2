// The parameter classes that hold little: region of interest, registration and stream layout.
#pragma once

#include "j2k/codestream/params/param_object.h"

namespace j2k {

// The region of interest (RGN, A.6.3).
class RgnParams final : public ParamObject {
public:
    static constexpr ParamClass kClass = ParamClass::RGN;

    RgnParams() : ParamObject(kClass, {&param::Srgn_Shift, &param::Srgn_V, &param::Srgn_H}) {}

    int GetShift() const { return GetInt(param::Srgn_Shift).value_or(0); }

    void Finalize() override;
    void CopyFrom(const ParamObject& source, const CopyOptions& options) override;
    bool ReadSegment(ByteSource& body) override;
    void WriteSegment(ByteSink& sink, const ParamObject* reference, int tilePart) override;
};

// Component registration (CRG, A.9.1).
class CrgParams final : public ParamObject {
public:
    static constexpr ParamClass kClass = ParamClass::CRG;

    CrgParams() : ParamObject(kClass, {&param::SRG_O}) {}

    void ClearOffsets() { ClearValues(param::SRG_O); }

    void CopyFrom(const ParamObject& source, const CopyOptions& options) override;
    bool ReadSegment(ByteSource& body) override;
    void WriteSegment(ByteSink& sink, const ParamObject* reference, int tilePart) override;
};

// The bits of Ztwx: a new tile-part starts whenever this index changes.
enum TilePartSplit : int { kSplitAtResolution = 1, kSplitAtLayer = 2, kSplitAtComponent = 4 };

// How the encoder lays out a tile. No segment carries it.
class OrgParams final : public ParamObject {
public:
    static constexpr ParamClass kClass = ParamClass::ORG;

    OrgParams() : ParamObject(kClass, {&param::Ztwx, &param::Zzwlt}) {}

    void CopyFrom(const ParamObject& source, const CopyOptions& options) override;
};

// Tile-part lengths (TLM, A.7.1). A length that is not given is written as all ones, for the caller
// to fill in from TLM_FilePosition on.
class TlmParams final : public ParamObject {
public:
    static constexpr ParamClass kClass = ParamClass::TLM;

    TlmParams();

    void WriteSegment(ByteSink& sink, const ParamObject* reference, int tilePart) override;
};

}  // namespace j2k
