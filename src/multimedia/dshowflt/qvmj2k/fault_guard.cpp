#include "src/multimedia/dshowflt/qvmj2k/fault_guard.h"

#include <windows.h>

#include <cstdint>

namespace {

// Where a guarded thread goes on after a fault.
struct Landing {
    void* JumpBuffer[5];
    // On x86 the system's own handlers form a chain on the stack, which must not outlive its
    // frames.
    decltype(NT_TIB::ExceptionList) HandlerChain;
};

// The compiler's thread_local allocates on first use, which an exception handler must not do.
class LandingSlot {
public:
    ~LandingSlot() { TlsFree(index_); }
    Landing* Get() const { return static_cast<Landing*>(TlsGetValue(index_)); }
    void Set(Landing* landing) const { TlsSetValue(index_, landing); }

private:
    const DWORD index_ = TlsAlloc();
};

const LandingSlot landingSlot;

NT_TIB& ThreadBlock() {
    // Read directly: the platform's inline accessor trips the compiler's bounds warning.
    NT_TIB* block = nullptr;
#ifdef _WIN64
    asm("movq %%gs:0x30, %0" : "=r"(block));
#else
    asm("movl %%fs:0x18, %0" : "=r"(block));
#endif
    return *block;
}

// Not C++ exceptions or a debugger's notices, which are on their way to handlers of their own.
bool IsProcessorFault(DWORD code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW: return true;
    default: return false;
    }
}

// Entered as if called from the faulting instruction, whatever the stack's alignment was there.
[[noreturn, gnu::noinline, gnu::force_align_arg_pointer]] void Land() {
    Landing* landing = landingSlot.Get();
    ThreadBlock().ExceptionList = landing->HandlerChain;
    __builtin_longjmp(landing->JumpBuffer, 1);
}

// Returns to the system before jumping, so that it can finish dispatching the exception.
LONG WINAPI OnException(EXCEPTION_POINTERS* exception) {
    if (!IsProcessorFault(exception->ExceptionRecord->ExceptionCode)) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    const DWORD lastError = GetLastError();
    const bool guarded = landingSlot.Get() != nullptr;
    SetLastError(lastError);
    if (!guarded) return EXCEPTION_CONTINUE_SEARCH;
#ifdef _WIN64
    exception->ContextRecord->Rip = reinterpret_cast<std::uintptr_t>(&Land);
#else
    exception->ContextRecord->Eip = reinterpret_cast<std::uintptr_t>(&Land);
#endif
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

FaultGuard::FaultGuard() : handler_(AddVectoredExceptionHandler(TRUE, OnException)) {}

FaultGuard::~FaultGuard() {
    if (handler_) RemoveVectoredExceptionHandler(handler_);
}

bool FaultGuard::RunGuarded(bool (*function)(void*), void* context) {
    Landing landing{{}, ThreadBlock().ExceptionList};
    volatile bool result = false;
    if (__builtin_setjmp(landing.JumpBuffer) == 0) {
        landingSlot.Set(&landing);
        result = function(context);
    }
    landingSlot.Set(nullptr);
    return result;
}
