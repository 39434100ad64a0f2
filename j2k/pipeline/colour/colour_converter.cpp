/*
 * Converts lines of three colour channels to sRGB, in fixed point where kOne is the full range and
 * samples are centred on zero. The constructor turns the colour space into at most two matrices
 * and two tabulated curves, which Apply only reads. Apply runs them in place in a fixed order:
 * first matrix, input curve, second matrix, output curve. LineToFixedPoint brings samples to the
 * scale that Apply needs, and LineFromFixedPoint takes them to a given precision afterwards.
 */
#include "j2k/pipeline/colour/colour_converter.h"

#include <cmath>
#include <span>

namespace j2k {
namespace {

constexpr int kOne = 1 << kFractionBits;
constexpr int kHalf = kOne / 2;
constexpr int kMatrixBits = 12;

constexpr Chromaticity kD65{0.3127, 0.329};
constexpr Chromaticity kD50{0.3457, 0.3585};
constexpr Primaries kBt709{{0.64, 0.33}, {0.3, 0.6}, {0.15, 0.06}};
constexpr Primaries kYPbPrPrimaries{{0.67, 0.33}, {0.21, 0.71}, {0.15, 0.06}};
constexpr Primaries kRomm{{0.7347, 0.2653}, {0.1596, 0.8404}, {0.0366, 0.0001}};
constexpr Matrix3 kD50ToD65{{{0.9845, -0.0547, 0.0678}, {-0.006, 1.0048, 0.0012}, {0, 0, 1.32}}};

// Halves go up, also below zero: -2.5 becomes -2.
int Round(double value) {
    return static_cast<int>(std::floor(value + 0.5));
}

ColourConverter::FixedMatrix ToFixed(const Matrix3& matrix) {
    ColourConverter::FixedMatrix fixed;
    for (int i = 0; i < 9; ++i) {
        fixed[i / 3][i % 3] = Round(matrix[i / 3][i % 3] * (1 << kMatrixBits));
    }
    return fixed;
}

bool IsNearIdentity(const Matrix3& matrix) {
    for (int i = 0; i < 9; ++i) {
        if (std::abs(matrix[i / 3][i % 3] - (i / 3 == i % 3)) >= 0.01) return false;
    }
    return true;
}

// The sRGB code of a linear value, centred on zero.
double EncodeSrgb(double linear) {
    constexpr double kBreak = 0.0030399346397784323;
    // Chosen so that the line meets the power curve at the break, where both give 0.055 / 1.4 =
    // 0.0393.
    constexpr double kSlope = 0.055 / (kBreak * 1.4);
    return (linear <= kBreak ? linear * kSlope : 1.055 * std::pow(linear, 1 / 2.4) - 0.055) - 0.5;
}

template <class Curve>
std::vector<std::int16_t> Tabulate(Curve curve) {
    std::vector<std::int16_t> table(kOne);
    for (int i = 0; i < kOne; ++i) {
        // Entry i stands for i / (kOne - 1), so the last entry is the curve's value at exactly 1.
        table[i] = Saturate16(Round(curve(i / (kOne - 1.0)) * (kOne - 1)));
    }
    return table;
}

// A curve continues below zero as its own reflection through its value at zero, `black`.
void LookUp(std::span<std::int32_t> row, int offset, const std::vector<std::int16_t>& table,
            int black) {
    for (std::int32_t& sample : row) {
        const int x = sample + offset;
        // Inputs beyond either end of the table take its last entry, as no curve is extrapolated.
        const int value = table[std::min(std::abs(x), kOne - 1)];
        // With `black` at -kHalf and table[5] at -kHalf + 60, an x of -5 gives -kHalf - 60.
        sample = x >= 0 ? value : 2 * black - value;
    }
}

using Rows = std::array<std::span<std::int32_t>, 3>;

void Multiply(const Rows& rows, const ColourConverter::FixedMatrix matrix,
              const std::array<std::int32_t, 3> offsets) {
    for (std::size_t i = 0; i < rows[0].size(); ++i) {
        // All three inputs are read before any output is written, since the rows are overwritten
        // in place.
        const std::int32_t a = rows[0][i] + offsets[0];
        const std::int32_t b = rows[1][i] + offsets[1];
        const std::int32_t c = rows[2][i] + offsets[2];
        for (int j = 0; j < 3; ++j) {
            const std::int32_t sum = matrix[j][0] * a + matrix[j][1] * b + matrix[j][2] * c;
            rows[j][i] = (sum + (1 << (kMatrixBits - 1))) >> kMatrixBits;
        }
    }
}

// Samples far outside their range are limited, so that no product with a matrix can overflow.
void Rescale(const SampleLine& line, int fromBits, int toBits) {
    const int up = std::max(toBits - fromBits, 0);
    const int down = std::max(fromBits - toBits, 0);
    for (std::int32_t& sample : std::span(line.GetBuf32(), line.GetWidth())) {
        // One of the two shifts is always by 0. The right shift rounds down, so -1 >> 1 stays -1.
        sample = std::clamp(sample, -4 << fromBits, 4 << fromBits) << up >> down;
    }
}

}  // namespace

void LineToFixedPoint(const SampleLine& from, const SampleLine& to, int precision) {
    const int bits = IsInteger(from.GetKind()) ? precision : kFractionBits;
    ConvertLine(from, to, bits);
    // For samples that are not integers both widths are equal, so this only limits them.
    Rescale(to, bits, kFractionBits);
}

void LineFromFixedPoint(const SampleLine& line, int precision) {
    // The limit is four full ranges either way, so the results can still exceed the nominal range
    // of `precision`.
    Rescale(line, kFractionBits, precision);
}

double ColourConverter::ToneCurve::Linearise(double code) const {
    // Here the straight line from the origin touches the power curve, so value and slope both join
    // up. For a gamma of 1 / 0.45 and an offset of 0.099 the knee is 0.081. With an offset of 0 it
    // is 0, and codes from 0 up never reach the division by it.
    const double knee = Offset / (Gamma - 1);
    const auto power = [&](double x) { return std::pow((x + Offset) / (1 + Offset), Gamma); };
    return code < knee ? code * power(knee) / knee : power(code);
}

ColourConverter::ColourConverter(const ColourSpecInfo& spec)
    : channels_(spec.ColourChannels >= 3 ? 3 : 1) {
    constexpr ToneCurve kVideoTone{1 / 0.45, 0.099};
    // The luma offset centres the nominal range. An 8-bit 16 is -0.4375 when centred; adding
    // 0.00977 and dividing by 219 / 256 gives -0.5, and 235 likewise gives 0.5.
    constexpr YccRanges kVideoRanges{{219 / 256.0, 224 / 256.0, 224 / 256.0},
                                     {0.5 - 16 / 256.0 - 219 / 512.0, 0, 0}};
    constexpr YccRanges kPhotoRanges{{1 / 1.4019346, 1 / 1.2968487, 1 / 1.3462574},
                                     {0.14335, -0.1094, -0.0352}};

    switch (spec.ColourSpace) {
    case kSrgb:
    case kGreyscale: break;
    case kBilevel:
    case kBilevel2: BuildBilevelTable(spec.ColourSpace == kBilevel); break;
    case kYCbCr2:
    case kYCbCr3:
    case kSycc: ict_ = true; break;
    case kYcck: ict_ = subtractive_ = true; break;
    case kYCbCr1:
    case kPhotoYcc:
        SetupYccBt601(spec.ColourSpace == kPhotoYcc ? kPhotoRanges : kVideoRanges);
        BuildFromPrimaries(PrimariesToMatrix(kBt709, kD65), kVideoTone);
        break;
    case kYPbPr1125:
    case kYPbPr1250:
        SetupYccSmpte240(kVideoRanges);
        BuildFromPrimaries(PrimariesToMatrix(kYPbPrPrimaries, kD65), kVideoTone);
        break;
    case kCmy:
    case kCmyk:
        // On samples centred on zero, a change of sign swaps the two ends of the range.
        SetFirstMatrix(Diagonal(-1));
        subtractive_ = true;
        break;
    // Codes from 0.375 to 0.875 fill the whole output range: 0.375 is -0.125 when centred, and 2 *
    // (-0.125 - 0.125) = -0.5.
    case kEsrgb: SetFirstMatrix(Diagonal(2), {-0.125, -0.125, -0.125}); break;
    case kEsycc: SetupYccBt601({.Spans = {1, 0.5, 0.5}}); break;
    case kRommRgb:
        // The white point must be adapted before the comparison with D65 primaries, or neutral
        // colours would take on a tint. The matrix takes D50 white, about (0.964, 1, 0.825), to
        // about (0.951, 1, 1.089).
        BuildFromPrimaries(Multiply3x3(kD50ToD65, PrimariesToMatrix(kRomm, kD50)), {1.8, 0});
        break;
    default: channels_ = 0;
    }
}

// The offsets are in units of the full range and are added before the matrix is applied.
void ColourConverter::SetFirstMatrix(const Matrix3& matrix, const Vector3& offsets) {
    firstMatrix_ = ToFixed(matrix);
    for (int c = 0; c < 3; ++c) offsets_[c] = Round(offsets[c] * kOne);
}

void ColourConverter::SetupYcc(const Matrix3& coefficients, const YccRanges& ranges) {
    Matrix3 expansion{};
    for (int c = 0; c < 3; ++c) expansion[c][c] = 1 / ranges.Spans[c];
    // Folding the expansion into the coefficients saves a pass over the samples. With a chroma
    // span of 224 / 256, 1.402 becomes 1.602.
    SetFirstMatrix(Multiply3x3(coefficients, expansion), ranges.Offsets);
}

void ColourConverter::SetupYccBt601(const YccRanges& ranges) {
    SetupYcc({{{1, 0, 1.402}, {1, -0.3441362679, -0.7141362428}, {1, 1.772, 0}}}, ranges);
}

void ColourConverter::SetupYccSmpte240(const YccRanges& ranges) {
    SetupYcc({{{1, 0, 1.5756}, {1, -0.2253464994, -0.4767464994}, {1, 1.827, 0}}}, ranges);
}

void ColourConverter::BuildFromPrimaries(const Matrix3& toXyz, ToneCurve curve) {
    const Matrix3 toSrgb = Multiply3x3(Invert3x3(PrimariesToMatrix(kBt709, kD65)), toXyz);
    // Without a matrix between them, both curves fit in one table, which yields centred sRGB codes
    // directly. Otherwise the first table must yield linear light, as the matrix holds only for
    // that.
    if (IsNearIdentity(toSrgb)) {
        inputTone_ = Tabulate([&](double code) { return EncodeSrgb(curve.Linearise(code)); });
    } else {
        secondMatrix_ = ToFixed(toSrgb);
        inputTone_ = Tabulate([&](double code) { return curve.Linearise(code); });
        outputTone_ = Tabulate(EncodeSrgb);
    }
}

void ColourConverter::BuildBilevelTable(bool zeroIsWhite) {
    bilevel_.resize(kOne);
    // The threshold lies at half the range, and the outputs are the two extremes of a centred
    // sample.
    for (int i = 0; i < kOne; ++i) bilevel_[i] = (i < kHalf) == zeroIsWhite ? kHalf - 1 : -kHalf;
}

bool ColourConverter::Apply(const SampleLine& line0, const SampleLine& line1,
                            const SampleLine& line2) const {
    // A false result means that the lines are untouched.
    if (channels_ != 3 || ict_) return false;
    // The width of the first line serves for all three, so the others must be at least as long.
    const auto width = static_cast<std::size_t>(line0.GetWidth());
    const Rows rows{
        {{line0.GetBuf32(), width}, {line1.GetBuf32(), width}, {line2.GetBuf32(), width}}};
    if (firstMatrix_) Multiply(rows, *firstMatrix_, offsets_);
    if (inputTone_.empty()) return true;

    // kHalf moves centred codes to table positions. The value at black is 0 if the table yields
    // linear light, and -kHalf if it yields centred codes.
    for (const auto row : rows) LookUp(row, kHalf, inputTone_, secondMatrix_ ? 0 : -kHalf);
    if (secondMatrix_) {
        Multiply(rows, *secondMatrix_, {});
        // Linear values already count from zero, so they need no offset. Negative ones, from
        // colours outside the sRGB gamut, are reflected about black.
        for (const auto row : rows) LookUp(row, 0, outputTone_, -kHalf);
    }
    return true;
}

}  // namespace j2k
