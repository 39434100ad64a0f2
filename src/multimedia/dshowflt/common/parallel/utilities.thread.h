// An event, a semaphore, and a thread that repeats one step until it is told to stop.
#pragma once

#include <windows.h>

#include <atomic>

#include "src/multimedia/dshowflt/baseclasses/handles.h"

namespace Utilities {

// A manual-reset event. If the system refuses one, every operation returns FALSE.
class cEvent {
public:
    explicit cEvent(bool signalled) : handle_(CreateEventW(nullptr, TRUE, signalled, nullptr)) {}

    BOOL SetEvent() { return handle_ && ::SetEvent(handle_.Get()); }
    BOOL ResetEvent() { return handle_ && ::ResetEvent(handle_.Get()); }
    // TRUE when the wait ran out; FALSE when the event was signalled.
    BOOL Wait(DWORD milliseconds) {
        return handle_ && WaitForSingleObject(handle_.Get(), milliseconds) != WAIT_OBJECT_0;
    }

private:
    UniqueHandle handle_;
};

// A counting semaphore. If the system refuses one, every operation returns FALSE.
class cSemaphore {
public:
    cSemaphore(LONG count, LONG maximum)
        : handle_(CreateSemaphoreW(nullptr, count, maximum, nullptr)) {}

    bool IsValid() const { return static_cast<bool>(handle_); }
    // A release beyond the maximum fails and changes nothing.
    BOOL Release(LONG count = 1) {
        return handle_ && ReleaseSemaphore(handle_.Get(), count, nullptr);
    }
    // TRUE when a count was taken.
    BOOL Wait(DWORD milliseconds) {
        return handle_ && WaitForSingleObject(handle_.Get(), milliseconds) == WAIT_OBJECT_0;
    }
    void ReleaseAll() {
        while (Release()) continue;
    }
    void DrainAll() {
        while (Wait(0)) continue;
    }

private:
    UniqueHandle handle_;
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
