// A module's hold on the shared log writer, which it finds through a mapping named for the process
// and the log's path. Any thread may call.
//
// An attached link keeps its module loaded until Release. The writer's timer may be calling into
// the module, and an unloading module cannot wait for that: it holds the loader lock, which the
// timer's thread needs in order to start.
#pragma once

#include <windows.h>

#include <atomic>

#include "src/multimedia/dshowflt/baseclasses/com/crit_sec.h"
#include "src/multimedia/dshowflt/baseclasses/com/handles.h"
#include "src/multimedia/dshowflt/common/trace/trace_writer.h"

// Part of the mapping's name, so that only modules that agree on the writer's layout meet. 323
// made the pending text plain data that every module grows with its own code, where 322 had the
// functions of the module that made it; 324 added the count of dropped lines after the fields of
// 323, which a module of 323 would neither count nor write.
inline constexpr int kTraceWriterVersion = 324;

class CTraceWriterLink {
public:
    ~CTraceWriterLink() { Close(); }

    // Null if there is no writer to be had. The pointer is good until Release.
    CTraceWriter* Attach(const wchar_t* logPath, int version);
    void Release();
    // Releases for good: the link never attaches again.
    void Close();
    // Call as the module unloads, before its statics are destroyed. From then on it starts no
    // timer.
    void NoteUnloading() { file_.Unloading = true; }

    // These attach, and keep a Release on another thread waiting until they are done. A Release
    // that leaves text which no file would take keeps the module attached, when it is the last, so
    // that the text waits for a later write: it does not wait for the file itself.
    void Append(const wchar_t* logPath, const char* text);
    void Flush(const wchar_t* logPath);

private:
    template <typename Use>
    void UseWriter(const wchar_t* logPath, int version, Use use);
    void Connect(const wchar_t* logPath, int version);
    void Disconnect();

    CCritSec lock_;  // Taken before the mapping's spin lock, and that before the writer's locks.
    UniqueHandle mapping_;
    CTraceWriter* writer_ = nullptr;
    CTraceLogFile file_;
    std::atomic<bool> closing_ = false;
    HMODULE heldModule_ = nullptr;
};
