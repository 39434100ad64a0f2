// Brings rows in an enumerated colour space to sRGB.
//
// Its stages are all optional: offsets and a matrix that give the space's own RGB; a tone curve
// that makes that linear; a matrix to the sRGB primaries; the sRGB tone curve. It works on 32-bit
// rows with kFractionBits. Spaces that the inverse ICT handles are only marked.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "j2k/codec.h"
#include "j2k/pipeline/colour/colour_matrix.h"
#include "j2k/pipeline/rows/sample_line.h"

namespace j2k {

// Copies a row of any kind into a 32-bit row in the converter's form.
void LineToFixedPoint(const SampleLine& from, const SampleLine& to, int precision);
// Scales a row in the converter's form, in place, to integers of this precision.
void LineFromFixedPoint(const SampleLine& line, int precision);

class ColourConverter {
public:
    explicit ColourConverter(const ColourSpecInfo& spec);

    // 1 or 3; 0 for a space that is not supported.
    int GetChannels() const { return channels_; }
    bool IsSubtractive() const { return subtractive_; }
    bool UsesIct() const { return ict_; }
    bool IsEffective() const { return firstMatrix_ || !inputTone_.empty() || !bilevel_.empty(); }

    // In place. Declines unless the space has three channels and is not one for the ICT.
    bool Apply(const SampleLine& line0, const SampleLine& line1, const SampleLine& line2) const;

    // With 12 fraction bits.
    using FixedMatrix = std::array<std::array<std::int32_t, 3>, 3>;

private:
    // The shares of the nominal range that Y, Cb and Cr span, and what is added to centre them.
    struct YccRanges {
        Vector3 Spans{1, 1, 1};
        Vector3 Offsets{};
    };

    // Linear up to a break point, then ((x + Offset) / (1 + Offset))^Gamma.
    struct ToneCurve {
        double Gamma;
        double Offset;

        double Linearise(double code) const;
    };

    void SetFirstMatrix(const Matrix3& matrix, const Vector3& offsets = {});
    void SetupYcc(const Matrix3& coefficients, const YccRanges& ranges);
    void SetupYccBt601(const YccRanges& ranges);
    void SetupYccSmpte240(const YccRanges& ranges);
    void BuildFromPrimaries(const Matrix3& toXyz, ToneCurve curve);
    void BuildBilevelTable(bool zeroIsWhite);

    int channels_;
    bool subtractive_ = false;
    bool ict_ = false;
    std::array<std::int32_t, 3> offsets_{};
    std::optional<FixedMatrix> firstMatrix_;
    std::optional<FixedMatrix> secondMatrix_;
    std::vector<std::int16_t> inputTone_;   // To linear light, or without a second matrix to sRGB.
    std::vector<std::int16_t> outputTone_;  // From linear light to sRGB.
    std::vector<std::int16_t> bilevel_;
};

}  // namespace j2k
