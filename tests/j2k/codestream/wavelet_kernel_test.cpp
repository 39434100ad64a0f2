/*
 * Compares the wavelet kernels with known numbers: the impulse responses and gains that follow
 * from the lifting steps, and the fixed-point form of each lifting coefficient. Kernels are
 * fetched by filter through WaveletKernel::Get and then just queried, while MakeLiftingStep is
 * tested on bare coefficients.
 */
#include "j2k/codestream/wavelet_kernel.h"

#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace j2k {
namespace {

using enum WaveletKernel::Filter;

// Compares the leading values and lets the span be longer than the list. The length is asserted
// first, so that the loop cannot read past the span.
void ExpectNear(std::span<const float> values, const std::vector<float>& expected) {
    ASSERT_GE(values.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(values[i], expected[i], 1e-4) << i;
    }
}

TEST(WaveletKernel, ResponsesAndGainsFollowFromTheLiftingSteps) {
    const WaveletKernel& nine = WaveletKernel::Get(kIrreversible97, false);
    ExpectNear(nine.GetImpulseResponse(kAnalysisLow),
               {0.602949f, 0.266864f, -0.078223f, -0.016864f, 0.026749f});
    ExpectNear(std::array{nine.GetLowGain(), nine.GetHighGain()}, {0.812893f, 0.615087f});
    // With 0 levels the picture is its own low band, hence a gain of 1 there and 0 for the high
    // band, which does not exist.
    for (const auto& [levels, low, high] : {std::tuple{0, 1.0f, 0.0f},
                                            {1, 1.965907f, 2.080871f},
                                            {2, 4.122410f, 3.868863f},
                                            {4, 16.935562f, 17.201921f},
                                            {5, 33.871124f, 34.403843f}}) {
        ExpectNear(std::array{nine.GetEnergyGain(kSynthesisLow, levels),
                              nine.GetEnergyGain(kSynthesisHigh, levels)},
                   {low, high});
    }

    const WaveletKernel& five = WaveletKernel::Get(kReversible53, false);
    // The filters are symmetric and listed from the centre tap outwards: these three values stand
    // for the five taps -0.125, 0.25, 0.75, 0.25, -0.125.
    ExpectNear(five.GetImpulseResponse(kAnalysisLow), {0.75f, 0.25f, -0.125f});
    ExpectNear(five.GetImpulseResponse(kAnalysisHigh), {0.5f, -0.25f});
    ExpectNear(five.GetImpulseResponse(kSynthesisLow), {1, 0.5f});
    // The sums of the taps' magnitudes, before and after normalisation.
    ExpectNear(five.GetBiboGains(1).Steps, {2, 1.5f});
    ExpectNear(std::array{five.GetBiboGains(2).Low, five.GetBiboGains(2).High}, {1.625f, 1.25f});
}

TEST(WaveletKernel, LiftingStepsHaveTheirFixedPointForms) {
    // Value is the coefficient times 65536, rounded, and splits into IntegerPart and Fraction:
    // -1.586134314 gives -103949 = -2 * 65536 + 27123. For a small coefficient the Fraction is
    // that of the coefficient doubled Doublings times: -0.052980117 * 8 * 65536 is about -27777.
    for (const auto& [coefficient, expected] :
         {std::pair{-1.586134314f, std::tuple{-103949, -2, 27123, 0, 1, false}},
          {-0.052980117f, {-3472, 0, -27777, 3, -1, true}},
          {0.882911086f, {57862, 1, -7674, 0, -4, false}},
          {-0.5f, {-32768, 0, -32768, 0, -1, false}},
          {0.25f, {16384, 0, 16384, 0, 2, true}}}) {
        const LiftingStep step = MakeLiftingStep(coefficient);
        EXPECT_EQ(std::tuple(step.Value, step.IntegerPart, int{step.Fraction}, step.Doublings,
                             int{step.Reciprocal}, step.Small),
                  expected);
    }
}

}  // namespace
}  // namespace j2k
