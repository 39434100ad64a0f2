// The log writer that the modules of a process share. Lines collect in memory, and a timer appends
// them to the file twice a second.
//
// Each module calls the one object through its own copy of this code, and any of them may unload
// first. So the object and its pending text are plain data on the process heap, with nothing that
// points into a module but the timer, which its module deletes as it detaches.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>

#include "src/multimedia/dshowflt/baseclasses/com/handles.h"
#include "src/multimedia/dshowflt/common/system/buffer.h"
#include "src/multimedia/dshowflt/common/trace/exit_lock.h"
#include "src/multimedia/dshowflt/common/trace/stopwatch.h"

// A recursive lock that knows its owner.
class CTraceLock {
public:
    CTraceLock() { InitializeCriticalSection(&section_); }
    CTraceLock(const CTraceLock&) = delete;
    CTraceLock& operator=(const CTraceLock&) = delete;
    ~CTraceLock() { DeleteCriticalSection(&section_); }

    void Lock();
    BOOL TryLock();
    void Unlock();

private:
    void NoteEntry();

    CRITICAL_SECTION section_;
    std::atomic<DWORD> owner_ = 0;
    int count_ = 0;
};

class CTraceWriter;

// The most text that waits for the file, which a 32-bit process can hold twice over while it grows.
// A line beyond it first waits for the text to be written; where no file takes it, the line is
// dropped and counted in the log.
inline constexpr int kMaxPendingText = 64 << 20;

// What a module keeps beside the shared writer, whose layout every module of the family agrees on
// and which has no room for it: the path that it writes to, and the lock that guards it.
struct CTraceLogFile {
    CTraceLock Lock;  // Taken before the writer's lock.
    wchar_t Path[MAX_PATH] = {};
    CTraceWriter* Writer = nullptr;  // The writer whose timer this module started.
    // While a flush of this module writes: the file, open to no one else, the text, the lines that
    // were dropped before it, and where the file ended before, once known. At exit a flush may have
    // died writing, and the exit goes on.
    UniqueHandle Log;
    std::unique_ptr<CHeapBuffer> Writing;
    LONG Dropped = 0;
    LONGLONG WriteStart = -1;
    // Set while a flush opens or closes the file. One that dies as the open returns, or before the
    // close is done, leaves the file open under a handle that is not in `Log`.
    std::atomic<bool> HandleInDoubt = false;
    // Set as the module unloads, before the destructors of its statics, which may trace. The loader
    // lock is held then, which the thread of a timer needs to start and to end.
    std::atomic<bool> Unloading = false;
};

// Any thread may call, but a module must not detach while another of its threads is inside.
class CTraceWriter : public ProcessHeapObject {
public:
    CTraceWriter();

    LONG AddRef() { return ++references_; }
    // Returns the references left. The last one frees the writer where `mayFree`: only under the
    // mapping's spin lock, which keeps out the modules that attach.
    LONG Detach(bool mayFree);

    // Queues a text, with every line ending made a carriage return and a line feed. The caller
    // holds no lock of the module's log file.
    void Append(CTraceLogFile& file, const char* text);
    // A flush from the timer keeps its distance from the previous write.
    void Flush(CTraceLogFile& file, BOOL fromTimer);
    // Stops this module's timer and writes what is pending, waiting for no lock for long, and at
    // exit for none. The module's reference keeps the writer alive meanwhile, so it detaches after.
    // Returns false when text is left that no file could take.
    bool Shutdown(CTraceLogFile& file);
    LONG References() const { return references_; }

private:
    ~CTraceWriter() = default;

    static void CALLBACK OnTimer(void* file, BOOLEAN);
    HRESULT StartTimer(CTraceLogFile& file);
    void StopTimer(const CTraceLogFile& file);
    // A timer's flush keeps its distance from the last write.
    void WritePending(CTraceLogFile& file, bool fromTimer, int patienceMs);
    bool IsDue(bool fromTimer, int patienceMs);
    void ResumeDeadWrite(CTraceLogFile& file);
    bool Take(CTraceLogFile& file);
    // False when another module has just made the file, and the text waits for its write.
    bool WriteDue(CTraceLogFile& file, int patienceMs);
    bool HasText() const;
    HRESULT AppendText(const char* text);
    void CreateLogFile(CTraceLogFile& file, DWORD& error);
    bool MoveLogIntoFolder(CTraceLogFile& file);

    // Only these fields, in this order: modules of the family meet in them.
    CTraceLock lock_;  // Guards the pending text, the last write, the fix-up and a timer's start.
    std::unique_ptr<CHeapBuffer> pending_;
    CStopwatch lastWrite_;
    std::atomic<LONG> references_ = 0;
    std::atomic<HANDLE> timerQueue_ = nullptr;
    HANDLE timer_ = nullptr;
    std::atomic<const void*> timerOwner_ = nullptr;  // The address of a module's TraceFlags.
    std::atomic<LONG> busy_ = 0;
    BOOL pathFixUpAllowed_ = TRUE;
    LONG dropped_ = 0;  // Lines that found no room since the last write.
};
