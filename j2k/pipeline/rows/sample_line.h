// One row of samples, centred on zero. The line is a view; the samples belong to someone else.
#pragma once

#include <cstring>

#include "j2k/pipeline/rows/line_memory_plan.h"

namespace j2k {

// Reversible components travel as integers in sample units, irreversible ones in units of their
// nominal range: as floats, or as 16-bit numbers with kFractionBits.
enum class SampleKind : std::uint8_t { Int32, Float, Int16, Fixed16 };

inline constexpr int kFractionBits = 13;

constexpr bool IsInteger(SampleKind kind) {
    return kind == SampleKind::Int32 || kind == SampleKind::Int16;
}

constexpr bool Is16Bit(SampleKind kind) {
    return kind == SampleKind::Int16 || kind == SampleKind::Fixed16;
}

constexpr int BytesPerSample(SampleKind kind) {
    return Is16Bit(kind) ? 2 : 4;
}

template <class Integer>
constexpr std::int16_t Saturate16(Integer value) {
    return static_cast<std::int16_t>(std::clamp<Integer>(value, INT16_MIN, INT16_MAX));
}

// Unlike std::clamp, this also brings a NaN into the range, which damaged data may give.
constexpr float ClampFloat(float value, float low, float high) {
    value = value > low ? value : low;
    return value < high ? value : high;
}

class SampleLine {
public:
    SampleLine() = default;
    SampleLine(std::byte* samples, int width, SampleKind kind)
        : samples_(samples), width_(width), kind_(kind) {}

    // The two phases of taking a row from a plan. Such a row is aligned for vectors and has room
    // for some samples before and after it.
    void PreCreate(LineMemoryPlan& plan, int width, SampleKind kind) {
        *this = {nullptr, width, kind};
        plan.Reserve(SlotBytes());
    }
    void Create(LineMemoryPlan& plan) { samples_ = plan.Carve(SlotBytes()) + kVectorBytes; }

    int GetWidth() const { return width_; }
    SampleKind GetKind() const { return kind_; }
    std::size_t GetBytes() const {
        return static_cast<std::size_t>(width_) * BytesPerSample(kind_);
    }

    std::int32_t* GetBuf32() const { return As<std::int32_t>(); }
    std::int16_t* GetBuf16() const { return As<std::int16_t>(); }
    float* GetFloats() const { return As<float>(); }

    template <class T>
    T* As() const {
        return reinterpret_cast<T*>(samples_);
    }

    SampleLine Slice(int first, int width) const {
        return {samples_ + std::ptrdiff_t{first} * BytesPerSample(kind_), width, kind_};
    }

    // Calls `visit` with a pointer to the samples, of their own type.
    template <class Visit>
    void Apply(Visit visit) const {
        if (Is16Bit(kind_)) return visit(GetBuf16());
        kind_ == SampleKind::Float ? visit(GetFloats()) : visit(GetBuf32());
    }

    // From a line of the same kind and width.
    void CopyFrom(const SampleLine& other) const {
        std::memcpy(samples_, other.samples_, GetBytes());
    }
    void Clear() const { std::memset(samples_, 0, GetBytes()); }

private:
    std::int64_t SlotBytes() const {
        return std::int64_t{width_} * BytesPerSample(kind_) + 2 * kVectorBytes;
    }

    std::byte* samples_ = nullptr;
    int width_ = 0;
    SampleKind kind_ = SampleKind::Int32;
};

// Copies a line into one of any kind. `precision` is the component's.
void ConvertLine(const SampleLine& from, const SampleLine& to, int precision);

// Storage for one line of any kind, outside a plan.
class LineBuffer {
public:
    SampleLine GetLine(int width, SampleKind kind) {
        storage_.Reserve(static_cast<std::size_t>(width) * sizeof(float) + 1);
        return {storage_.Data(), width, kind};
    }

private:
    AlignedArray<std::byte> storage_;
};

}  // namespace j2k
