#include "src/multimedia/dshowflt/common/parallel/utilities.thread.h"

#include "src/multimedia/dshowflt/baseclasses/com/handles.h"

namespace Utilities {

bool cWaitableCount::Add(LONG change, LONG maximum) {
    AcquireSRWLockExclusive(&lock_);
    const bool allowed = change >= -count_ && change <= maximum - count_;
    if (allowed) count_ += change;
    ReleaseSRWLockExclusive(&lock_);
    if (allowed && change > 0) WakeConditionVariable(&raised_);
    return allowed;
}

bool cWaitableCount::Take(LONG taken, DWORD milliseconds) {
    AcquireSRWLockExclusive(&lock_);
    while (count_ == 0 && SleepConditionVariableSRW(&raised_, &lock_, milliseconds, 0)) continue;
    const bool available = count_ > 0;
    if (available) count_ -= taken;
    const bool someLeft = count_ > 0;
    ReleaseSRWLockExclusive(&lock_);
    // Each thread that wakes passes on what it leaves, so that no more wake than can proceed.
    if (someLeft) WakeConditionVariable(&raised_);
    return available;
}

BOOL cThread::Start() {
    if (thread_) return FALSE;
    thread_ = CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
    return thread_ != nullptr;
}

void cThread::Stop() {
    RequestStop();
    if (const UniqueHandle thread(thread_.exchange(nullptr)); thread) {
        WaitForSingleObject(thread.Get(), INFINITE);
    }
}

DWORD WINAPI cThread::ThreadProc(void* self) {
    return static_cast<cThread*>(self)->Run();
}

DWORD cThread::Run() {
    while (!stopRequested_) {
        idle_.ResetEvent();
        Step();
        idle_.SetEvent();
    }
    return 1;
}

}  // namespace Utilities
