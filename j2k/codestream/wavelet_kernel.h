// The two wavelet kernels of Annex F as lifting steps, and the gains that follow from them.
//
// Gains assume subbands normalised to unit gain at DC (low) and at Nyquist (high), except in an
// integer kernel, whose steps are not scaled at all.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace j2k {

// The values of the transformation byte in COD.
enum TransformId : int { kIrreversible97 = 0, kReversible53 = 1 };

inline constexpr int kMaxLiftingSteps = 4;

// A lifting coefficient in the forms that 16-bit arithmetic needs.
struct LiftingStep {
    std::int32_t Value = 0;  // The coefficient, with 16 fraction bits.
    std::int32_t IntegerPart = 0;
    std::int16_t Fraction = 0;  // The rest, doubled `Doublings` times, with 16 fraction bits.
    std::int32_t Doublings = 0;
    std::int16_t Reciprocal =
        0;               // Added before a multiplication by Fraction, it rounds the product.
    bool Small = false;  // Within a quarter of zero.
};

LiftingStep MakeLiftingStep(float coefficient);

class WaveletKernel {
public:
    enum Filter { kAnalysisLow, kAnalysisHigh, kSynthesisLow, kSynthesisHigh };

    // The most by which a bounded input can grow in each band and after each step of a level.
    struct BiboGains {
        float Low = 1;
        float High = 0;
        std::array<float, kMaxLiftingSteps> Steps{};
    };

    // The kernels are constants, built once for the process.
    static const WaveletKernel& Get(int transformId, bool integer);

    int GetTransformId() const { return id_; }

    // The coefficients in the order of analysis. Even steps update the odd samples.
    std::span<const float> GetSteps() const { return steps_; }
    std::optional<int> GetDownshift(int step) const;
    float GetLowGain() const { return lowGain_; }
    float GetHighGain() const { return highGain_; }

    // The taps from the centre outwards; every response is symmetric.
    std::span<const float> GetImpulseResponse(Filter filter) const;

    // The energy that a unit sample in the low or high band of `levels` has after synthesis.
    float GetEnergyGain(Filter band, int levels) const;
    const BiboGains& GetBiboGains(int levels) const;

private:
    // Deeper levels are extrapolated from this one.
    static constexpr int kExactLevels = 4;

    using Response = std::array<float, kMaxLiftingSteps + 1>;

    WaveletKernel(int transformId, bool integer);
    void DeriveResponses();
    void Normalise();
    void DeriveEnergyGains(Filter band);
    void DeriveBiboGains();

    int id_;
    bool integer_;
    std::span<const float> steps_;
    float lowGain_ = 1;
    float highGain_ = 1;
    std::array<Response, 4> responses_{};
    std::array<std::array<float, kExactLevels + 1>, 2> energyGains_{};
    std::array<BiboGains, kExactLevels + 1> biboGains_;
};

}  // namespace j2k
