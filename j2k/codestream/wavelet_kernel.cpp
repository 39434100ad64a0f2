/*
 * Derives the filter responses and gains of the 9/7 and 5/3 wavelets from their lifting steps
 * alone. Get builds the three kernels once and shares them. The constructor's order matters: the
 * responses come first, Normalise scales them for the floating-point kernels, and the energy and
 * BIBO gains are then computed from the scaled values. Signal is the scratch buffer on which
 * impulses are followed through the steps.
 */
#include "j2k/codestream/wavelet_kernel.h"

#include <algorithm>
#include <cmath>

#include "j2k/codestream/error.h"

namespace j2k {
namespace {

constexpr float kSteps97[] = {-1.586134314f, -0.052980117f, 0.882911086f, 0.443506867f};
constexpr float kSteps53[] = {-0.5f, 0.25f};
constexpr int kDownshifts53[] = {1, 2};

// A short signal around index 0, with room for four levels of the longer kernel.
class Signal {
public:
    // At level n a step reaches 2^(n - 1) samples, so four steps on each of four levels span 4 + 8
    // + 16 + 32 = 60.
    static constexpr int kReach = 68;

    static Signal Impulse(int position) {
        Signal signal;
        signal.Add(position, 1);
        return signal;
    }

    static Signal Symmetric(std::span<const float> taps) {
        Signal signal;
        const int last = static_cast<int>(taps.size()) - 1;
        for (int i = -last; i <= last; ++i) signal.Add(i, taps[std::abs(i)]);
        return signal;
    }

    float operator[](int i) const { return std::abs(i) <= kReach ? samples_[i + kReach] : 0; }

    // Samples beyond the reach are dropped here and read as 0 above, so loops may run up to the
    // edges without checks.
    void Add(int i, float value) {
        if (std::abs(i) <= kReach) samples_[i + kReach] += value;
    }

    void Scale(float factor) {
        for (float& sample : samples_) sample *= factor;
    }

    // Adds the neighbours at `distance` in another signal, as a lifting step does.
    void Lift(const Signal& other, int distance, float coefficient) {
        for (int i = -kReach; i <= kReach; ++i) {
            Add(i, coefficient * (other[i - distance] + other[i + distance]));
        }
    }

    // Sample i moves to 2i and spreads the filter around it, which carries a response through one
    // more level of synthesis.
    Signal UpsampleAndFilter(const Signal& filter) const {
        Signal result;
        for (int i = -kReach; i <= kReach; ++i) {
            for (int j = -kMaxLiftingSteps; j <= kMaxLiftingSteps; ++j) {
                result.Add(2 * i + j, (*this)[i] * filter[j]);
            }
        }
        return result;
    }

    float Energy() const {
        float sum = 0;
        for (const float sample : samples_) sum += sample * sample;
        return sum;
    }

    float AbsoluteSum() const {
        float sum = 0;
        for (const float sample : samples_) sum += std::abs(sample);
        return sum;
    }

private:
    std::array<float, 2 * kReach + 1> samples_{};
};

// Undoes the lifting steps on an interleaved signal.
Signal Synthesise(Signal signal, std::span<const float> steps) {
    for (int step = static_cast<int>(steps.size()) - 1; step >= 0; --step) {
        for (int i = -Signal::kReach; i <= Signal::kReach; ++i) {
            // Steps go last to first with the sign turned. An odd step changes even samples and an
            // even step odd ones, so the neighbours read stay unchanged within a step. For 5/3, an
            // impulse at 0 gives 0.5, 1, 0.5.
            if ((i + step) & 1) signal.Add(i, -steps[step] * (signal[i - 1] + signal[i + 1]));
        }
    }
    return signal;
}

float Alternating(int i) {
    return i & 1 ? -1.0f : 1.0f;
}

int Round(double value) {
    return static_cast<int>(std::floor(value + 0.5));
}

}  // namespace

LiftingStep MakeLiftingStep(float coefficient) {
    LiftingStep step;
    step.Value = Round(coefficient * 65536.0);
    // Rounding leaves a rest from -0.5 up to but not including 0.5. A coefficient of -1.58613
    // splits into -2 and 0.41387; one of -0.05298 has integer part 0, and three doublings bring
    // its rest to -0.42384, stored as -27777.
    step.IntegerPart = Round(coefficient);
    double rest = double{coefficient} - step.IntegerPart;
    if (rest == 0) return step;
    if (step.IntegerPart == 0) {
        step.Small = std::abs(rest) < 0.2501;
        for (; std::abs(rest) < 0.25; rest *= 2) ++step.Doublings;
    }
    step.Fraction = static_cast<std::int16_t>(Round(rest * 65536));
    step.Reciprocal = static_cast<std::int16_t>(Round(0.5 / rest));
    return step;
}

const WaveletKernel& WaveletKernel::Get(int transformId, bool integer) {
    static const WaveletKernel kKernels[] = {
        {kIrreversible97, false}, {kReversible53, false}, {kReversible53, true}};
    Require(transformId == kReversible53 || (transformId == kIrreversible97 && !integer),
            J2kStatus::InvalidParameters);
    // The sum indexes the table: 0 for 9/7, 1 for 5/3 in floating point, 2 for integer 5/3.
    return kKernels[transformId + integer];
}

WaveletKernel::WaveletKernel(int transformId, bool integer)
    : id_(transformId), integer_(integer), steps_(kSteps97) {
    if (transformId == kReversible53) steps_ = kSteps53;
    DeriveResponses();
    if (!integer) Normalise();
    DeriveEnergyGains(kSynthesisLow);
    DeriveEnergyGains(kSynthesisHigh);
    DeriveBiboGains();
}

std::optional<int> WaveletKernel::GetDownshift(int step) const {
    return integer_ ? std::optional(kDownshifts53[step]) : std::nullopt;
}

std::span<const float> WaveletKernel::GetImpulseResponse(Filter filter) const {
    const bool longer = filter == kAnalysisLow || filter == kSynthesisHigh;
    // Gives the half from the centre on: 4 or 5 taps for 9/7, 2 or 3 for 5/3.
    return std::span(responses_.at(filter)).first(steps_.size() + longer);
}

float WaveletKernel::GetEnergyGain(Filter band, int levels) const {
    const int exact = std::min(levels, kExactLevels);
    // Beyond kExactLevels the gain is taken to double with each level, so two levels more give
    // four times the last exact one.
    return std::ldexp(energyGains_.at(band - kSynthesisLow)[exact], levels - exact);
}

const WaveletKernel::BiboGains& WaveletKernel::GetBiboGains(int levels) const {
    return biboGains_[std::min(levels, kExactLevels)];
}

void WaveletKernel::DeriveResponses() {
    const Signal low = Synthesise(Signal::Impulse(0), steps_);
    const Signal high = Synthesise(Signal::Impulse(1), steps_);
    for (int i = 0; i <= kMaxLiftingSteps; ++i) {
        responses_[kSynthesisLow][i] = low[i];
        responses_[kSynthesisHigh][i] = high[1 + i];
        // An analysis filter is the opposite synthesis filter with alternating signs; high is
        // centred on 1, where its impulse was.
        responses_[kAnalysisLow][i] = high[1 + i] * Alternating(i);
        responses_[kAnalysisHigh][i] = low[i] * Alternating(i);
    }
}

void WaveletKernel::Normalise() {
    float dc = responses_[kAnalysisLow][0];
    float nyquist = responses_[kAnalysisHigh][0];
    for (int i = 1; i <= kMaxLiftingSteps; ++i) {
        dc += 2 * responses_[kAnalysisLow][i];
        nyquist += 2 * responses_[kAnalysisHigh][i] * Alternating(i);
    }
    // Gives low-pass analysis a gain of 1 at DC and high-pass analysis a gain of 1 at Nyquist;
    // synthesis takes the inverse factors. For 5/3, dc is 0.75 + 0.5 - 0.25 = 1 and nyquist is 1 +
    // 1 = 2, so highGain_ is 0.5.
    lowGain_ = 1 / dc;
    highGain_ = 1 / nyquist;
    const float factors[] = {lowGain_, highGain_, dc, nyquist};
    for (int filter = kAnalysisLow; filter <= kSynthesisHigh; ++filter) {
        for (float& tap : responses_[filter]) tap *= factors[filter];
    }
}

void WaveletKernel::DeriveEnergyGains(Filter band) {
    auto& gains = energyGains_[band - kSynthesisLow];
    const Signal low = Signal::Symmetric(responses_[kSynthesisLow]);
    Signal response = Signal::Symmetric(responses_[band]);
    gains[0] = band == kSynthesisLow ? 1 : 0;
    for (int level = 1; level <= kExactLevels; ++level) {
        gains[level] = response.Energy();
        response = response.UpsampleAndFilter(low);
    }
}

// Follows the response of one low-pass and one high-pass sample through the steps of each level.
void WaveletKernel::DeriveBiboGains() {
    Signal low = Signal::Impulse(0);
    for (int level = 1; level <= kExactLevels; ++level) {
        BiboGains& gains = biboGains_[level];
        Signal high = low;
        for (std::size_t step = 0; step < steps_.size(); ++step) {
            // Even steps change high and odd steps low. Nothing is decimated; instead the
            // neighbours lie twice as far apart at each further level.
            Signal& target = step & 1 ? low : high;
            target.Lift(step & 1 ? high : low, 1 << (level - 1), steps_[step]);
            gains.Steps[step] = target.AbsoluteSum();
        }
        // low is scaled in place because the next level starts from it, while high ends here and
        // has just its sum scaled. The Steps gains are taken before either scaling.
        low.Scale(lowGain_);
        gains.Low = low.AbsoluteSum();
        gains.High = high.AbsoluteSum() * highGain_;
    }
}

}  // namespace j2k
