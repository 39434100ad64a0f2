// Puts the calling thread's floating-point unit in its default modes for as long as it lives.
//
// The thread is the host's, and hosts do change them: Direct3D lowers the x87's precision, and some
// runtimes unmask exceptions, which would make a fault of any overflow in a damaged frame.
#pragma once

#include <array>
#include <cfenv>
#include <cstdint>

#include "j2k/pipeline/dispatch.h"

namespace j2k {

class DefaultFloatEnvironment {
public:
    DefaultFloatEnvironment(const DefaultFloatEnvironment&) = delete;

#if J2K_X86
    // What <cfenv> does about the precision and about denormals differs from runtime to runtime.
    DefaultFloatEnvironment() {
        static constexpr std::uint32_t kDefaultMxcsr = 0x1F80;
        asm volatile("fnstenv %0; stmxcsr %1; fninit; ldmxcsr %2"
                     : "=m"(x87_), "=m"(mxcsr_)
                     : "m"(kDefaultMxcsr)
                     : "memory");
    }
    ~DefaultFloatEnvironment() {
        asm volatile("fldenv %0; ldmxcsr %1" : : "m"(x87_), "m"(mxcsr_) : "memory");
    }

private:
    std::array<std::uint32_t, 7> x87_;
    std::uint32_t mxcsr_;
#else
    DefaultFloatEnvironment() {
        std::fegetenv(&saved_);
        std::fesetenv(FE_DFL_ENV);
    }
    ~DefaultFloatEnvironment() {
        std::fesetenv(&saved_);
    }

private:
    std::fenv_t saved_;
#endif
};

}  // namespace j2k
