// The log writer that the modules of a process share. Lines collect in memory, and a timer appends
// them to the file twice a second.
//
// Each module calls the one object through its own copy of this code, and any of them may unload
// first. So the object is on the process heap and has no virtual functions, and a module that
// detaches takes away all that could point into it: the pending buffer and its timer.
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

// What a module keeps beside the shared writer, whose layout every module of the family agrees on
// and which has no room for it: the path that it writes to, and the lock that guards it.
struct CTraceLogFile {
    CTraceLock Lock;  // Taken before the writer's lock.
    wchar_t Path[MAX_PATH] = {};
    CTraceWriter* Writer = nullptr;  // The writer whose timer this module started.
    // Set as the module unloads, before the destructors of its statics, which may trace. The loader
    // lock is held then, which the thread of a timer needs to start and to end.
    std::atomic<bool> Unloading = false;
};

// Any thread may call, but a module must not detach while another of its threads is inside.
class CTraceWriter : public ProcessHeapObject {
public:
    CTraceWriter();

    LONG AddRef() { return ++references_; }
    // Writes what is pending and returns the references left. The last one destroys the writer.
    LONG Detach(CTraceLogFile& file);

    // Queues a text, with every line ending made a carriage return and a line feed.
    void Append(CTraceLogFile& file, const char* text);
    // A flush from the timer keeps its distance from the previous write.
    void Flush(CTraceLogFile& file, BOOL fromTimer);
    // Stops this module's timer and writes what is pending, waiting for no lock for long, and at
    // exit for none.
    void Shutdown(CTraceLogFile& file);

private:
    ~CTraceWriter() = default;

    static void CALLBACK OnTimer(void* file, BOOLEAN);
    HRESULT StartTimer(CTraceLogFile& file);
    void StopTimer(const CTraceLogFile& file);
    // A timer's flush keeps its distance from the last write. A module's last one also takes away
    // the pending buffer, which may be that module's.
    enum class FlushKind { Timer, Now, Final };
    void WritePending(CTraceLogFile& file, FlushKind kind, int patienceMs);
    bool IsDue(FlushKind kind, int patienceMs);
    bool WriteDue(CTraceLogFile& file, FlushKind kind, int patienceMs);
    bool HasText() const;
    void TakeText(FlushKind kind, CBaseBuffer& text);
    UniqueHandle CreateLogFile(CTraceLogFile& file, DWORD& error);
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
};
