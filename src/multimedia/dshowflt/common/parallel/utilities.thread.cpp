#include "src/multimedia/dshowflt/common/parallel/utilities.thread.h"

namespace Utilities {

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
