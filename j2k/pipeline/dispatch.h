// Picks the fastest form of a kernel that the processor can run.
//
// A kernel is a plain loop, written so that the compiler can vectorise it. That one source is the
// readable reference, the SSE2 baseline and, compiled again through Avx2Form, the AVX2 form; a
// kernel that needs hand-written vector code specialises Avx2Form. No form fuses a multiplication
// with an addition, so all of them give the same bits.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#define J2K_X86 1
#define J2K_TARGET_AVX2 [[gnu::target("avx2,bmi,bmi2,popcnt,lzcnt")]]
#else
#define J2K_X86 0
#define J2K_TARGET_AVX2
#endif

namespace j2k {

// 32-bit x86 has eight registers, which the block coder's loops fill with its state. There a
// kernel may run apart from a loop rather than inside it, so that the loop's values stay in them.
inline constexpr bool kFewRegisters = J2K_X86 && sizeof(void*) == 4;

inline bool HasAvx2() {
#if J2K_X86
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
#else
    return false;
#endif
}

template <auto Kernel>
struct Avx2Form;

template <class Result, class... Args, Result (*Kernel)(Args...)>
struct Avx2Form<Kernel> {
    J2K_TARGET_AVX2 [[gnu::flatten]] static Result Run(Args... args) { return Kernel(args...); }
};

template <auto Kernel, class... Args>
auto Fastest(Args&&... args) {
    return HasAvx2() ? Avx2Form<Kernel>::Run(args...) : Kernel(args...);
}

}  // namespace j2k
