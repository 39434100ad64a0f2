/*
 * Converts a row to another sample kind by scaling each sample with one power of two, the ratio of
 * the two nominal ranges. Rows of the same kind are just copied, whatever the precision.
 */
#include "j2k/pipeline/rows/sample_line.h"

#include <cmath>
#include <type_traits>

namespace j2k {
namespace {

// The nominal range is two to this power.
int RangeBits(SampleKind kind, int precision) {
    return IsInteger(kind) ? precision : kind == SampleKind::Fixed16 ? kFractionBits : 0;
}

template <class From, class To>
void ConvertSamples(const From* from, To* to, int count, float factor) {
    for (int i = 0; i < count; ++i) {
        const float value = static_cast<float>(from[i]) * factor;
        if constexpr (std::is_same_v<To, float>) {
            to[i] = value;
        } else {
            // INT32_MAX has no exact float and would round up out of range; 2^30 is exact.
            constexpr float kLimit = sizeof(To) == 2 ? INT16_MAX : 1 << 30;
            // The cast truncates, so the half added away from zero rounds to nearest: -2.5 becomes
            // -3.
            to[i] =
                static_cast<To>(ClampFloat(value + (value < 0 ? -0.5f : 0.5f), -kLimit, kLimit));
        }
    }
}

}  // namespace

void ConvertLine(const SampleLine& from, const SampleLine& to, int precision) {
    if (from.GetKind() == to.GetKind()) return to.CopyFrom(from);
    // From 8-bit integers to Float this is 2^(0 - 8), so 128 becomes 0.5.
    const float factor =
        std::ldexp(1.0f, RangeBits(to.GetKind(), precision) - RangeBits(from.GetKind(), precision));
    from.Apply([&](const auto* source) {
        to.Apply([&](auto* target) { ConvertSamples(source, target, from.GetWidth(), factor); });
    });
}

}  // namespace j2k
