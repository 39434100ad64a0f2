// A host that uses the two test modules as a host program would, and ends with 0 unless it hangs or
// crashes. The caller reads the log, and what the host tells it in the mapping PROGRESS.
//
//   tracing_host LOG unload         frees the first module, whose first line comes as it unloads
//   tracing_host LOG leave-first PROGRESS   one module traces a line and leaves, while six threads
//   tracing_host LOG leave-second PROGRESS  trace long lines through the other; first or second
//   tracing_host LOG exit PROGRESS  exits while six threads trace through both modules
//   tracing_host LOG free PROGRESS  releases a module's link while a thread traces through it, and
//                                   frees the other
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/src/multimedia/dshowflt/common/trace/trace_hosts.h"
#include "tests/src/multimedia/dshowflt/common/trace/tracer.h"
#include "tests/src/multimedia/dshowflt/host/module_image.h"

extern "C" __declspec(dllimport) BOOLEAN NTAPI RtlDllShutdownInProgress();

namespace {

constexpr std::size_t kLongLine = 1000;
constexpr DWORD kTraceOnMs = 500;

TracedLines* traced = nullptr;

std::atomic<void*> writer = nullptr;

// Whether `owner`, a thread that holds a lock, has ended.
bool HasEnded(DWORD owner) {
    if (owner == 0) return false;
    const HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, owner);
    const bool ended = !thread || WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
    if (thread) CloseHandle(thread);
    return ended;
}

DWORD OwnerOf(const CRITICAL_SECTION& section) {
    return static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(section.OwningThread));
}

BOOL WINAPI TryEnterOrNote(CRITICAL_SECTION* section) {
    const BOOL entered = TryEnterCriticalSection(section);
    if (!entered && RtlDllShutdownInProgress() && HasEnded(OwnerOf(*section))) {
        traced->DiedInsideALock = TRUE;
    }
    return entered;
}

// The writer's lock as every module lays it out: its critical section, then the thread that it
// counts as owner. A thread dies inside it from entering the section until it has left it.
struct WritersLock {
    CRITICAL_SECTION Section;
    DWORD Owner;
};

// The modules ask whether the process exits before they take a lock at exit, and before they look
// at its owner: by then the other threads have been ended.
BOOLEAN NTAPI ExitingOrNote() {
    const BOOLEAN exiting = RtlDllShutdownInProgress();
    const auto* lock = static_cast<const WritersLock*>(writer.load());
    if (exiting && lock && (HasEnded(OwnerOf(lock->Section)) || HasEnded(lock->Owner))) {
        traced->DiedInsideALock = traced->DiedInsideTheWritersLock = TRUE;
    }
    return exiting;
}

LONG CALLBACK NoteFailure(EXCEPTION_POINTERS* exception) {
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    if (RtlDllShutdownInProgress() && (code & ERROR_SEVERITY_ERROR) == ERROR_SEVERITY_ERROR) {
        InterlockedCompareExchange(reinterpret_cast<LONG*>(&traced->FailureAtExit), code, 0);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

HANDLE WINAPI OpenAndNote(const wchar_t* path, DWORD access, DWORD sharing,
                          SECURITY_ATTRIBUTES* security, DWORD disposition, DWORD attributes,
                          HANDLE model) {
    const HANDLE file =
        CreateFileW(path, access, sharing, security, disposition, attributes, model);
    if (RtlDllShutdownInProgress()) {
        const DWORD error = GetLastError();
        InterlockedIncrement(&traced->OpensAtExit);
        if (file == INVALID_HANDLE_VALUE && error == ERROR_SHARING_VIOLATION) {
            InterlockedIncrement(&traced->OpensRefusedAtExit);
        }
        SetLastError(error);
    }
    return file;
}

BOOL WINAPI WriteAndNote(HANDLE file, const void* bytes, DWORD size, DWORD* written,
                         OVERLAPPED* overlapped) {
    if (RtlDllShutdownInProgress() && size > 0) InterlockedIncrement(&traced->WritesAtExit);
    return WriteFile(file, bytes, size, written, overlapped);
}

// Threads that trace numbered lines through their tracers until they are told to stop.
class Tracing {
public:
    Tracing(std::vector<Tracer*> tracers, std::size_t width) {
        for (int thread = 0; thread < kTracingThreads; ++thread) {
            threads_.emplace_back(
                [this, &tracer = *tracers[thread % tracers.size()], thread, width] {
                    for (int line = 0; !stop_; ++line) {
                        tracer.Line(NumberedLine(thread, line, width));
                        traced->Returned[thread] = line + 1;
                    }
                });
        }
    }
    ~Tracing() { stop_ = true; }

private:
    std::atomic<bool> stop_ = false;
    std::vector<std::jthread> threads_;
};

int Unload(const std::filesystem::path& log) {
    Tracer first("first_tracer.dll", log);
    first.Free();
    return GetModuleHandleA("first_tracer.dll") ? 1 : 0;
}

int Leave(const std::filesystem::path& log, bool firstLeaves) {
    Tracer first("first_tracer.dll", log), second("second_tracer.dll", log);
    Tracer& leaving = firstLeaves ? first : second;
    Tracer& staying = firstLeaves ? second : first;
    leaving.Line("leaving");
    {
        const Tracing tracing({&staying}, kLongLine);
        Sleep(GetCurrentProcessId() % 100);
        leaving.Release();
        leaving.Free();
        Sleep(kTraceOnMs);
    }
    staying.Release();
    staying.Free();
    return 0;
}

[[noreturn]] void Exit(const std::filesystem::path& log) {
    Tracer first("first_tracer.dll", log), second("second_tracer.dll", log);
    const ReplacedImport notes[] = {{first.Module(), "TryEnterCriticalSection", TryEnterOrNote},
                                    {second.Module(), "TryEnterCriticalSection", TryEnterOrNote},
                                    {first.Module(), "RtlDllShutdownInProgress", ExitingOrNote},
                                    {second.Module(), "RtlDllShutdownInProgress", ExitingOrNote},
                                    {first.Module(), "CreateFileW", OpenAndNote},
                                    {second.Module(), "CreateFileW", OpenAndNote},
                                    {first.Module(), "WriteFile", WriteAndNote},
                                    {second.Module(), "WriteFile", WriteAndNote}};
    AddVectoredExceptionHandler(1, NoteFailure);
    const Tracing tracing({&first, &second}, 0);
    while (!writer) writer = SharedWriter(log);
    // At any point of the timer's period.
    Sleep(100 + GetCurrentProcessId() % 600);
    ExitProcess(0);
}

int Free(const std::filesystem::path& log) {
    Tracer first("first_tracer.dll", log), second("second_tracer.dll", log);
    second.Line("second");
    {
        const Tracing tracing({&first}, 0);
        Sleep(GetCurrentProcessId() % 100);
        second.Release();
        second.Free();
        for (int release = 0; release < 10; ++release) {
            first.Release();
            Sleep(kTraceOnMs / 10);
        }
    }
    first.Release();
    first.Free();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::filesystem::path log = argv[1];
    const std::string_view scenario = argv[2];
    if (scenario == "unload") return Unload(log);

    if (argc != 4) return 2;
    const HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, argv[3]);
    traced = static_cast<TracedLines*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    if (!traced) return 2;
    if (scenario == "leave-first" || scenario == "leave-second") {
        return Leave(log, scenario == "leave-first");
    }
    if (scenario == "exit") Exit(log);
    if (scenario == "free") return Free(log);
    return 2;
}
