// The jobs that the benchmarks time: the reference frame encoded, and its codestream decoded, at
// each ratio; and the time of one call, measured alike in every build.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "bench/reference_frame.h"

namespace bench {

using Bytes = std::vector<std::uint8_t>;

inline constexpr int kRatios[] = {1, 55, 220};  // 1 is lossless.
inline constexpr int kSingleFrameRounds = 5;

inline std::string ProcessorName() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned words[12]{};
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
        unsigned* part = words + 4 * leaf;
        if (!__get_cpuid(0x80000002 + leaf, &part[0], &part[1], &part[2], &part[3])) return "?";
    }
    char name[sizeof words + 1]{};
    std::memcpy(name, words, sizeof words);
    std::string text(name);
    text.erase(0, text.find_first_not_of(' '));
    return text;
#else
    return "?";
#endif
}

// Which build this is, on what processor, from which compiler.
inline std::string BuildDescription() {
#ifdef _WIN32
    const std::string build = sizeof(void*) == 8 ? "64-bit DLL" : "32-bit DLL";
#else
    const std::string build = "native";
#endif
    return build + ", " + ProcessorName() + ", g++ " + __VERSION__;
}

inline double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One call of the codec. Code writes to a buffer of OutputSize bytes, and is false on failure.
struct CodecJob {
    const char* Name;
    int Ratio;
    const Bytes& Input;
    std::size_t OutputSize;
    std::function<bool(Bytes& output)> Code;
};

// Both jobs at one ratio. The decoder's input is what the encoder makes, so it is coded once here.
// The frame must outlive the object, and the object its jobs.
class RatioJobs {
public:
    RatioJobs(const Frame& frame, int ratio)
        : frame_(frame), ratio_(ratio), params_(frame.Params(ratio)) {
        coded_.resize(j2k::MaxEncodedSize(params_));
        codedParams_ = params_;
        codedParams_.ByteCount = static_cast<std::int32_t>(EncodeInto(coded_));
        coded_.resize(codedParams_.ByteCount);
    }

    CodecJob Encode() const {
        return {"encode", ratio_, frame_.Pixels, j2k::MaxEncodedSize(params_),
                [this](Bytes& output) { return EncodeInto(output) > 0; }};
    }

    CodecJob Decode() const {
        return {"decode", ratio_, coded_, frame_.Pixels.size(), [this](Bytes& output) {
                    return j2k::DecodeImage(coded_.data(), output.data(), &codedParams_, nullptr) ==
                           j2k::J2kStatus::Ok;
                }};
    }

    const Bytes& Coded() const { return coded_; }

private:
    // The coded size, or 0 on failure.
    std::size_t EncodeInto(Bytes& output) const {
        j2k::J2kFrameParams own = params_;
        const bool done =
            j2k::EncodeImage(frame_.Pixels.data(), output, &own) == j2k::J2kStatus::Ok;
        return done ? own.ByteCount : 0;
    }

    const Frame& frame_;
    const int ratio_;
    const j2k::J2kFrameParams params_;
    j2k::J2kFrameParams codedParams_;
    Bytes coded_;
};

// One call on this thread, into a buffer that the caller keeps from one call to the next.
inline double FrameSeconds(const CodecJob& job, Bytes& output) {
    bool done = false;
    const double seconds = Seconds([&] { done = job.Code(output); });
    if (!done) throw std::runtime_error("the codec failed");
    return seconds;
}

}  // namespace bench
