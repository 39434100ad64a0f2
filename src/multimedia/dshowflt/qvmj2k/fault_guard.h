// The last resort round a codec call: a processor fault inside it costs one frame, not the host.
//
// The compiler has no structured exception handling, so a vectored handler stands in for it while
// a guard exists. It leaves alone every thread that is not inside Run. Any thread may call.
#pragma once

class FaultGuard {
public:
    FaultGuard();
    FaultGuard(const FaultGuard&) = delete;
    FaultGuard& operator=(const FaultGuard&) = delete;
    ~FaultGuard();

    // What `call` returns, or false after a fault. No destructor runs in the frames that the fault
    // abandons, so the call must hold no lock, and what it had allocated is lost.
    template <class Call>
    bool Run(Call call) const {
        return RunGuarded([](void* context) { return (*static_cast<Call*>(context))(); }, &call);
    }

private:
    static bool RunGuarded(bool (*function)(void*), void* context);

    void* const handler_;
};
