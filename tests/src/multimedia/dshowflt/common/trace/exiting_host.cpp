// A host that ends while one of its threads is stuck in a trace call of the first of two modules,
// as a process may end while a thread is tracing.
//
//   exiting_host LOG append   stuck in the shared writer, holding the module's and the writer's
//   lock exiting_host LOG prefix   stuck in the time prefix, holding the module's lock of it
//   exiting_host LOG write    stuck in a flush that has made the file, before it writes
//   exiting_host LOG open     stuck as the open that makes the file returns, with its handle
//   exiting_host LOG close    stuck in a flush that has written, as it closes the file
//
// It exits with 0 once the thread is stuck, and the caller reads the log.
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "src/multimedia/dshowflt/common/trace/trace.h"
#include "tests/src/multimedia/dshowflt/common/trace/tracer.h"
#include "tests/src/multimedia/dshowflt/host/module_image.h"

namespace {

constexpr std::size_t kLongLine = 1000;  // Longer than any other block that a module allocates.
constexpr DWORD kStickPatienceMs = 10'000;

const HANDLE stuck = CreateEventW(nullptr, TRUE, FALSE, nullptr);
std::atomic_flag counted;

[[noreturn]] void Stick() {
    SetEvent(stuck);
    for (;;) Sleep(INFINITE);
}

LPVOID WINAPI AllocateOrStick(HANDLE heap, DWORD flags, SIZE_T size) {
    if (size >= kLongLine) Stick();
    return HeapAlloc(heap, flags, size);
}

BOOL WINAPI WriteOrStick(HANDLE file, const void* bytes, DWORD size, DWORD* written,
                         OVERLAPPED* overlapped) {
    if (!counted.test_and_set()) Stick();
    return WriteFile(file, bytes, size, written, overlapped);
}

// The first open that has the file: the thread dies before the module has its handle.
HANDLE WINAPI OpenOrStick(const wchar_t* path, DWORD access, DWORD sharing,
                          SECURITY_ATTRIBUTES* security, DWORD disposition, DWORD attributes,
                          HANDLE model) {
    const HANDLE file =
        CreateFileW(path, access, sharing, security, disposition, attributes, model);
    if (file != INVALID_HANDLE_VALUE && !counted.test_and_set()) Stick();
    return file;
}

// The first close of a file, before it is done.
BOOL WINAPI CloseOrStick(HANDLE handle) {
    if (GetFileType(handle) == FILE_TYPE_DISK && !counted.test_and_set()) Stick();
    return CloseHandle(handle);
}

// Only the first caller: at exit the module reads the counter again.
BOOL WINAPI CountOrStick(LARGE_INTEGER* count) {
    if (!counted.test_and_set()) Stick();
    return QueryPerformanceCounter(count);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::filesystem::path log = argv[1];
    const std::string_view where = argv[2];
    const bool inPrefix = where == "prefix";

    Tracer first("first_tracer.dll", log, inPrefix ? kTraceTime : TraceFlag{});
    const Tracer second("second_tracer.dll", log);
    std::optional<ReplacedImport> hook;
    if (inPrefix) {
        hook.emplace(first.Module(), "QueryPerformanceCounter", CountOrStick);
    } else if (where == "write") {
        hook.emplace(first.Module(), "WriteFile", WriteOrStick);
    } else if (where == "open") {
        hook.emplace(first.Module(), "CreateFileW", OpenOrStick);
    } else if (where == "close") {
        hook.emplace(first.Module(), "CloseHandle", CloseOrStick);
    } else {
        hook.emplace(first.Module(), "HeapAlloc", AllocateOrStick);
    }
    std::thread([&] {
        if (where == "write" || where == "open" || where == "close") {
            return first.FlushLine("stuck");
        }
        first.Line(inPrefix ? "stuck" : std::string(kLongLine, 's'));
    }).detach();
    if (WaitForSingleObject(stuck, kStickPatienceMs) != WAIT_OBJECT_0) return 3;
    ExitProcess(0);
}
