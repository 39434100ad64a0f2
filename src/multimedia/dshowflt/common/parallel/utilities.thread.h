// An event, a semaphore, and a thread that repeats one step until it is told to stop.
#pragma once

#include <windows.h>

#include <atomic>

namespace Utilities {

// A number that threads wait on. Unlike a kernel object, it costs no system call unless a thread
// has to sleep, and a frame passes through ten of these.
class cWaitableCount {
protected:
    explicit cWaitableCount(LONG count) : count_(count) {}

    // Adds `change`, unless that would leave the range from zero to `maximum`.
    bool Add(LONG change, LONG maximum);
    // Waits until the count is positive, and subtracts `taken`. False when the time runs out.
    bool Take(LONG taken, DWORD milliseconds);

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE raised_ = CONDITION_VARIABLE_INIT;
    LONG count_;
};

// A manual-reset event.
class cEvent : private cWaitableCount {
public:
    explicit cEvent(bool signalled) : cWaitableCount(signalled) {}

    void SetEvent() { Add(1, 1); }
    void ResetEvent() { Add(-1, 1); }
    // TRUE when the wait ran out; FALSE when the event was signalled.
    BOOL Wait(DWORD milliseconds) { return !Take(0, milliseconds); }
};

class cSemaphore : private cWaitableCount {
public:
    cSemaphore(LONG count, LONG maximum) : cWaitableCount(count), maximum_(maximum) {}

    // A release beyond the maximum fails and changes nothing.
    BOOL Release(LONG count = 1) { return Add(count, maximum_); }
    // TRUE when a count was taken.
    BOOL Wait(DWORD milliseconds) { return Take(1, milliseconds); }
    void ReleaseAll() {
        while (Release()) continue;
    }
    void DrainAll() {
        while (Wait(0)) continue;
    }

private:
    const LONG maximum_;
};

// Is started once. A derived class must be stopped before its own members are destroyed.
class cThread {
public:
    cThread() = default;
    cThread(const cThread&) = delete;
    cThread& operator=(const cThread&) = delete;
    virtual ~cThread() { cThread::Stop(); }

    // FALSE when the thread exists already or cannot be created.
    BOOL Start();
    // Waits for the thread to end. Whoever calls must see to it that a blocked Step returns.
    virtual void Stop();
    // Lets the present step be the last, without waiting for it.
    void RequestStop() { stopRequested_ = true; }
    void WaitUntilIdle() { idle_.Wait(INFINITE); }

protected:
    virtual void Step() = 0;

private:
    static DWORD WINAPI ThreadProc(void* self);
    DWORD Run();

    std::atomic<HANDLE> thread_ = nullptr;
    std::atomic<bool> stopRequested_ = false;
    cEvent idle_{true};  // Signalled while the thread is not inside Step.
};

}  // namespace Utilities
