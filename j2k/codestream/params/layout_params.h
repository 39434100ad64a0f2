// How the encoder cuts a codestream into tile-parts, and which lengths it lists.
#pragma once

#include "j2k/codestream/params/param_object.h"

namespace j2k {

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
