// Quantisation (QCD and QCC, A.6.4 and A.6.5). Steps are relative to a subband's nominal range.
#pragma once

#include "j2k/codestream/params/cod_params.h"

namespace j2k {

// A step as the segment carries it: 2^-Exponent * (1 + Mantissa / 2048).
struct StepSize {
    int Exponent = 0;
    int Mantissa = 0;

    bool operator==(const StepSize&) const = default;
    float Value() const;
};

// The nearest step that can be written. One that is not positive gives the smallest.
StepSize EncodeStepSize(float step);

// What the five bits of an exponent and the three of Sqcd's guard bits hold.
inline constexpr int kMaxExponent = 31;
inline constexpr int kMaxGuardBits = 7;

class QcdParams final : public ParamObject {
public:
    static constexpr ParamClass kClass = ParamClass::QCD;

    QcdParams();

    bool StepEquals(int record, float step) const {
        return GetFloat(param::Sqcd_S, record) == step;
    }
    // Whether the segment in force gives the subbands' exponents (Sqcd_R) rather than their steps:
    // A.6.4 and A.6.5 let the nearest one speak for them all, in whichever style it has.
    bool GivesExponents() const;

    // Sets steps under which every subband adds the same error to the image; with `derived`, only
    // that of the lowest.
    void DeriveStepSizes(int levels, int transformId, bool derived, float baseStep);

    void Finalize() override;
    void CopyFrom(const ParamObject& source, const CopyOptions& options) override;
    bool ReadSegment(ByteSource& body) override;
    void WriteSegment(ByteSink& sink, const ParamObject* reference, int tilePart) override;

private:
    const CodParams& Cod() const { return InForce<CodParams>(GetTile(), GetComponent()); }
    int BandCount() const { return 3 * Cod().GetLevels() + 1; }
    int ValueCount() const;
    void DeriveExponents();
    void FinalizeSteps();
    bool Repeats(const QcdParams& reference) const;
};

}  // namespace j2k
