// The coding style (COD and COC, A.6.1 and A.6.2).
#pragma once

#include "j2k/codestream/params/param_object.h"

namespace j2k {

enum ProgressionOrder : int { kLRCP, kRLCP, kRPCL, kPCRL, kCPRL };

inline constexpr int kMaxLevels = 32;
inline constexpr int kMaxLayers = 65535;
inline constexpr int kMaxPrecinctSide = 32768;

// The multi-component transforms work on the first three.
inline constexpr int kColourComponents = 3;

// k for 2^k, and 0 for any other number.
constexpr int ExactLog2(int value) {
    return IsPowerOfTwo(value) ? std::countr_zero(static_cast<unsigned>(value)) : 0;
}

class CodParams final : public ParamObject {
public:
    static constexpr ParamClass kClass = ParamClass::COD;

    CodParams();

    int GetLevels() const { return GetInt(param::SPcod_DecompLevels).value_or(0); }

    // The precinct size at `reduction` levels below the highest resolution; empty if it is missing.
    Size GetPrecinctSize(int reduction) const;

    // The distance on the canvas, along the axis of a pair's `field`, after which the precinct
    // partitions of this object and of all that it heads repeat.
    int PrecinctPeriod(int field);

    void Finalize() override;
    void CopyFrom(const ParamObject& source, const CopyOptions& options) override;
    bool ReadSegment(ByteSource& body) override;
    void WriteSegment(ByteSink& sink, const ParamObject* reference, int tilePart) override;

private:
    bool SuitsColourTransform() const;
    void ReadComponentStyle(ByteSource& body, bool precincts);
    void WriteComponentStyle(ByteSink& sink) const;
    bool Repeats(const ParamObject& reference) const;
};

}  // namespace j2k
