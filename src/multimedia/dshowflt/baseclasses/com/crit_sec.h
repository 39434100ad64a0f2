// A lock that its owner may enter again, and the guard that holds it for a scope.
#pragma once

#include <windows.h>

#include <utility>

class CCritSec {
public:
    CCritSec() { InitializeCriticalSection(&section_); }
    CCritSec(const CCritSec&) = delete;
    CCritSec& operator=(const CCritSec&) = delete;
    ~CCritSec() { DeleteCriticalSection(&section_); }

    void Lock() { EnterCriticalSection(&section_); }
    [[nodiscard]] bool TryLock() { return TryEnterCriticalSection(&section_); }
    void Unlock() { LeaveCriticalSection(&section_); }

private:
    CRITICAL_SECTION section_;
};

class [[nodiscard]] CAutoLock {
public:
    explicit CAutoLock(CCritSec& lock) : lock_(lock) { lock_.Lock(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;
    ~CAutoLock() { lock_.Unlock(); }

private:
    CCritSec& lock_;
};

// A value that any thread may read or replace. Its lock is held for the copy alone, so a streaming
// thread can read it while another thread waits for that one with the filter lock held.
template <class T>
class Guarded {
public:
    T Get() const {
        CAutoLock lock(lock_);
        return value_;
    }
    void Set(T value) {
        CAutoLock lock(lock_);
        std::swap(value_, value);
    }

private:
    mutable CCritSec lock_;
    T value_{};
};
