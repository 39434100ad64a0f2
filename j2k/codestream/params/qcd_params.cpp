/*
 * Settles, reads and writes the quantiser values of the subbands: exponents (Sqcd_R) when the
 * transform in force is reversible, step sizes (Sqcd_S) otherwise. Finalize fills in what was not
 * given and rounds steps to what a segment can carry, and WriteSegment then packs them unless the
 * reference already says the same. Record 0 is the lowest band, followed by three bands for each
 * level from the deepest to the first. Band and value counts come from the coding parameters in
 * force, so those must have their levels and transform settled before Finalize runs here.
 */
#include "j2k/codestream/params/qcd_params.h"

#include <cmath>

#include "j2k/codestream/error.h"
#include "j2k/codestream/wavelet_kernel.h"

namespace j2k {
namespace {

using namespace param;

// The low five bits of Sqcd; the guard bits stand above them.
enum QuantisationStyle : int { kNoQuantisation, kScalarDerived, kScalarExpounded };
constexpr int kStyleBits = 5;

constexpr int kMantissaBits = 11;
constexpr int kMantissaRange = 1 << kMantissaBits;
// The exponent fills the upper five bits of its byte, so an exponent of 9 is written as 72.
constexpr int kReversibleExponentShift = 3;

constexpr int kDefaultGuardBits = 2;
constexpr float kDefaultBaseStep = 1.0f / 256;

// Under transposition the HL and LH bands of each level trade places.
int TransposedBand(int band) {
    // Bands 1 and 2 swap, as do 4 and 5, while band 0 and the multiples of 3 stay where they are.
    return band % 3 == 1 ? band + 1 : band % 3 == 2 ? band - 1 : band;
}

}  // namespace

float StepSize::Value() const {
    return std::ldexp(1 + static_cast<float>(Mantissa) / kMantissaRange, -Exponent);
}

// Doubles the step until it lies in 1 to 2, counting the doublings as the exponent, then rounds
// the rest to a mantissa. A step of 0.3 becomes 1.2 after two doublings, which gives exponent 2
// and mantissa 410.
StepSize EncodeStepSize(float step) {
    int exponent = 0;
    // The negated test lets NaN run through the loop like zero and negative steps, until the
    // exponent passes its maximum.
    for (; !(step >= 1) && exponent <= kMaxExponent; step *= 2) ++exponent;
    if (exponent > kMaxExponent) return {kMaxExponent, 0};
    const double mantissa = std::floor((step - 1.0) * kMantissaRange + 0.5);
    // Rounding can push the mantissa to 2048, which is the next power of two: 0.9999 becomes {0,
    // 0}, or 1. With exponent 0 there is no larger power to move to, so steps of 2 and more get
    // the largest pair.
    if (mantissa < kMantissaRange) return {exponent, static_cast<int>(mantissa)};
    return exponent > 0 ? StepSize{exponent - 1, 0} : StepSize{0, kMantissaRange - 1};
}

QcdParams::QcdParams() : ParamObject(kClass, {&Sqcd_G, &Sqcd_D, &Sqcd_SS, &Sqcd_S, &Sqcd_R}) {}

int QcdParams::ValueCount() const {
    return !Cod().IsOn(Srev) && IsOn(Sqcd_D) ? 1 : BandCount();
}

void QcdParams::DeriveStepSizes(int levels, int transformId, bool derived, float baseStep) {
    const WaveletKernel& kernel = WaveletKernel::Get(transformId, false);
    int record = 0;
    SetFloat(Sqcd_S, baseStep / kernel.GetEnergyGain(WaveletKernel::kSynthesisLow, levels),
             record++);
    // The gains belong to one-dimensional filters and count energy, so a band's step is divided by
    // the root of the product of its two gains. That is low for the lowest band, the mixed root
    // for HL and LH, and high for HH.
    for (int level = levels; level >= 1 && !derived; --level) {
        const float low = kernel.GetEnergyGain(WaveletKernel::kSynthesisLow, level);
        const float high = kernel.GetEnergyGain(WaveletKernel::kSynthesisHigh, level);
        const auto mixed = static_cast<float>(std::sqrt(double{low} * high));
        for (const float gain : {mixed, mixed, high}) SetFloat(Sqcd_S, baseStep / gain, record++);
    }
}

void QcdParams::Finalize() {
    // DeriveExponents dereferences the guard bits, so their default has to be set first.
    SetDefault(Sqcd_G, kDefaultGuardBits);
    if (!Cod().IsOn(Srev)) return FinalizeSteps();
    if (CountRecords(Sqcd_R, kGivenValue) < BandCount()) DeriveExponents();
}

// Each high-pass filter adds a bit, and so may the colour transform. Guard bits stand in for the
// exponent's (E-2), down to an exponent of 0: below it a guard bit adds a bit-plane that is
// always empty.
void QcdParams::DeriveExponents() {
    constexpr int kShallow = 5;  // Below this depth the transform's rounding needs a bit as well.
    int bits = Root().GetInt(Ssiz_value, std::max(GetComponent(), 0)).value_or(0);
    if (GetComponentCount() >= kColourComponents) ++bits;
    if (bits < kShallow) ++bits;
    // With 9 bits after the additions above and 2 guard bits, the exponents are 9 for the lowest
    // band, 10 for HL and LH and 11 for HH. With 1 guard bit each is one higher.
    const int lowest = bits + kDefaultGuardBits - *GetInt(Sqcd_G);
    for (int band = 0; band < BandCount(); ++band) {
        SetInt(Sqcd_R, std::max(lowest + (band == 0 ? 0 : band % 3 == 0 ? 2 : 1), 0), band);
    }
    MarkDerived(Sqcd_R);
}

void QcdParams::FinalizeSteps() {
    const int given = CountRecords(Sqcd_S, kGivenValue);
    const bool hasBase = GetFloat(Sqcd_SS).has_value();
    // A single step for several bands is taken as the derived style unless Sqcd_D says otherwise.
    // With 16 bands, 1 step is then enough, but 3 steps are not, and the default base step
    // replaces them.
    SetDefault(Sqcd_D, !hasBase && given == 1 && given < BandCount());
    const bool enough = given >= BandCount() || (given == 1 && IsOn(Sqcd_D));
    if (!hasBase && !enough) SetFloat(Sqcd_SS, kDefaultBaseStep);
    // A base step wins over steps given band by band, which are overwritten here.
    if (const auto base = GetFloat(Sqcd_SS)) {
        DeriveStepSizes(Cod().GetLevels(), *Cod().GetInt(SPcod_Wavelet), IsOn(Sqcd_D), *base);
        MarkDerived(Sqcd_S);
    }

    // The encoder must quantise with exactly the steps that the decoder will read.
    const bool own = CountRecords(Sqcd_S, kOwnValue) > 0;
    if (!own) MarkDerived(Sqcd_S);
    for (int band = 0; band < ValueCount(); ++band) {
        const float step = GetFloat(Sqcd_S, band, 0, own ? kOwnValue : kGivenValue).value_or(0);
        SetFloat(Sqcd_S, EncodeStepSize(step).Value(), band);
    }
}

void QcdParams::CopyFrom(const ParamObject& source, const CopyOptions& options) {
    CopyValue(source, Sqcd_G);
    CopyValue(source, Sqcd_D);
    for (const ParamName* name : {&Sqcd_S, &Sqcd_R}) {
        const int count = source.CountRecords(*name, kOwnValue);
        for (int band = 0; band < count; ++band) {
            SetInt(*name, *source.GetInt(*name, band),
                   options.Transpose ? TransposedBand(band) : band);
        }
    }
}

bool QcdParams::ReadSegment(ByteSource& body) {
    const int sqcd = body.ReadByte();
    const int style = sqcd & ((1 << kStyleBits) - 1);
    Require(style <= kScalarExpounded, J2kStatus::MarkerRejected);
    const int valueBytes = style == kNoQuantisation ? 1 : 2;
    // At least one value must follow Sqcd. The test comes before the first store, so a body that
    // is too short changes nothing.
    if (std::ssize(body.Rest()) < valueBytes) return false;

    SetInt(Sqcd_G, sqcd >> kStyleBits);
    if (style != kNoQuantisation) SetBool(Sqcd_D, style == kScalarDerived);
    for (int band = 0; std::ssize(body.Rest()) >= valueBytes; ++band) {
        const int value = static_cast<int>(body.ReadField(valueBytes));
        if (style == kNoQuantisation) {
            SetInt(Sqcd_R, value >> kReversibleExponentShift, band);
        } else {
            // The word 0x4C00 splits into exponent 9 and mantissa 1024, which is a step of 1.5 /
            // 512.
            SetFloat(Sqcd_S, StepSize{value >> kMantissaBits, value % kMantissaRange}.Value(),
                     band);
        }
    }
    return true;
}

bool QcdParams::GivesExponents() const {
    const auto holds = [](const ParamObject& object, const ParamName& name) {
        // Only the object's own record 0 is asked for, since an inherited value would make the
        // search stop too early.
        return object.GetInt(name, 0, 0, kOwnValue).has_value();
    };
    const ParamObject* nearest = FindNearest(
        [&](const ParamObject& object) { return holds(object, Sqcd_R) || holds(object, Sqcd_S); });
    return nearest && holds(*nearest, Sqcd_R);
}

bool QcdParams::Repeats(const QcdParams& reference) const {
    const bool reversible = Cod().IsOn(Srev);
    if (BandCount() != reference.BandCount() || reversible != reference.Cod().IsOn(Srev)) {
        return false;
    }
    // With equal transforms and band counts, differing value counts reveal a derived style against
    // an expounded one. With no levels both hold a single step and mean the same.
    if (!HasSameRecord(reference, Sqcd_G) || ValueCount() != reference.ValueCount()) return false;
    for (int band = 0; band < ValueCount(); ++band) {
        if (!HasSameRecord(reference, reversible ? Sqcd_R : Sqcd_S, band)) return false;
    }
    return true;
}

void QcdParams::WriteSegment(ByteSink& sink, const ParamObject* reference, int) {
    if (reference && Repeats(static_cast<const QcdParams&>(*reference))) return;
    const bool reversible = Cod().IsOn(Srev);
    const int style = reversible     ? kNoQuantisation
                      : IsOn(Sqcd_D) ? kScalarDerived
                                     : kScalarExpounded;
    // One byte for Sqcd precedes the values, so 16 bands take 17 bytes as exponents, 33 as steps
    // and 3 in the derived style.
    BeginOwnSegment(sink, kQCD, kQCC, 1 + ValueCount() * (reversible ? 1 : 2));
    sink.PutByte(Writable(GetInt(Sqcd_G).value_or(0), 0, kMaxGuardBits) << kStyleBits | style);
    for (int band = 0; band < ValueCount(); ++band) {
        if (reversible) {
            const int exponent = Writable(GetInt(Sqcd_R, band).value_or(0), 0, kMaxExponent);
            sink.PutByte(exponent << kReversibleExponentShift);
        } else {
            // A step that Finalize has rounded encodes to the same exponent and mantissa again, so
            // nothing is lost here.
            const StepSize step = EncodeStepSize(GetFloat(Sqcd_S, band).value_or(0));
            sink.PutWord(step.Exponent << kMantissaBits | step.Mantissa);
        }
    }
}

}  // namespace j2k
