// Locks that the trace facility takes even while the process exits. By then the process has ended
// its other threads, and a lock that one of them held stays taken for good.
#pragma once

#include <windows.h>

#include <algorithm>
#include <iterator>

#include "src/multimedia/dshowflt/common/trace/stopwatch.h"

extern "C" __declspec(dllimport) BOOLEAN NTAPI RtlDllShutdownInProgress();

// True once the process has ended its other threads, which may have died holding a lock.
inline bool IsProcessExiting() {
    return RtlDllShutdownInProgress();
}

inline constexpr int kWaitForever = -1;

// Holds a lock for a scope if it can be had: at exit only if it is free within moments, otherwise
// after at most `patienceMs`. Without it, what the lock guards may be half changed, and the caller
// decides whether to go on.
template <class Lock>
class [[nodiscard]] ExitSafeLock {
public:
    explicit ExitSafeLock(Lock& lock, int patienceMs = kWaitForever)
        : lock_(lock), held_(Take(lock, patienceMs)) {}
    ExitSafeLock(const ExitSafeLock&) = delete;
    ExitSafeLock& operator=(const ExitSafeLock&) = delete;
    ~ExitSafeLock() {
        if (held_) lock_.Unlock();
    }

    explicit operator bool() const { return held_; }

private:
    static constexpr DWORD kRetryMs = 100;

    static bool Take(Lock& lock, int patienceMs) {
        if (IsProcessExiting()) return TakeAtExit(lock);
        if (patienceMs == kWaitForever) {
            lock.Lock();
            return true;
        }
        for (const CStopwatch waited; !lock.TryLock(); Sleep(kRetryMs)) {
            if (IsProcessExiting() || waited.GetElapsedMs() >= patienceMs) return false;
        }
        return true;
    }

    // A thread that the exit has ended may still be on its way out of the lock: the system ends
    // threads without waiting for them, and one that is inside a call to it runs on until the call
    // returns. A lock that stays taken longer was left by a thread that has died, and the exit does
    // not wait for it again.
    static bool TakeAtExit(Lock& lock) {
        const bool abandoned = std::ranges::find(abandoned_, &lock) != std::end(abandoned_);
        for (const CStopwatch waited; !lock.TryLock(); Sleep(1)) {
            if (abandoned || waited.GetElapsedMs() >= kExitPatienceMs) {
                if (!abandoned) NoteAbandoned(lock);
                return false;
            }
        }
        return true;
    }
    // Only the thread that exits calls.
    static void NoteAbandoned(Lock& lock) {
        const auto free = std::ranges::find(abandoned_, nullptr);
        if (free != std::end(abandoned_)) *free = &lock;
    }
    static constexpr int kExitPatienceMs = 250;
    static inline const Lock* abandoned_[8] = {};

    Lock& lock_;
    const bool held_;
};
