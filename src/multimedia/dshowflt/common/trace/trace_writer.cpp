#include "src/multimedia/dshowflt/common/trace/trace_writer.h"

#include <cstddef>
#include <cwchar>
#include <string_view>
#include <type_traits>
#include <utility>

#include "src/multimedia/dshowflt/baseclasses/com/handles.h"
#include "src/multimedia/dshowflt/common/trace/trace.h"

extern "C" __declspec(dllimport) BOOLEAN NTAPI RtlDllShutdownInProgress();

namespace {

constexpr DWORD kFlushPeriodMs = 500;
constexpr int kMinWriteGapMs = 50;
constexpr int kPatienceMs = 1000;
constexpr DWORD kLockRetryMs = 100;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

bool TryLockPatiently(CTraceLock& lock) {
    const CStopwatch waited;
    while (!lock.TryLock()) {
        if (IsProcessExiting() || waited.GetElapsedMs() >= kPatienceMs) return false;
        Sleep(kLockRetryMs);
    }
    return true;
}

// Hands `emit` the text in pieces, with kLineEnd in place of each line ending.
template <typename Emit>
void SplitAtLineEnds(std::string_view text, Emit emit) {
    for (std::size_t end; (end = text.find_first_of(kLineEnd)) != text.npos;) {
        emit(text.substr(0, end));
        emit(kLineEnd);
        text.remove_prefix(end);
        text.remove_prefix(text.starts_with(kLineEnd) ? kLineEnd.size() : 1);
    }
    emit(text);
}

void AppendLines(CBaseBuffer& buffer, std::string_view text) {
    int size = 0;
    SplitAtLineEnds(text, [&](std::string_view piece) { size += piece.size(); });
    if (FAILED(buffer.ReserveMore(size))) return;
    SplitAtLineEnds(text,
                    [&](std::string_view piece) { buffer.Append(piece.data(), piece.size()); });
}

}  // namespace

bool IsProcessExiting() {
    return RtlDllShutdownInProgress();
}

void CTraceLock::NoteEntry() {
    if (count_++ == 0) owner_ = GetCurrentThreadId();
}

void CTraceLock::Lock() {
    EnterCriticalSection(&section_);
    NoteEntry();
}

BOOL CTraceLock::TryLock() {
    const DWORD owner = owner_;
    if (owner != 0 && owner != GetCurrentThreadId()) return FALSE;
    if (!TryEnterCriticalSection(&section_)) return FALSE;
    NoteEntry();
    return TRUE;
}

void CTraceLock::Unlock() {
    if (--count_ == 0) owner_ = 0;
    LeaveCriticalSection(&section_);
}

CTraceWriter::CTraceWriter() {
    // Where each field lies in both widths, for modules of the family that were built apart.
    struct Offsets {
        std::size_t Pending, LastWrite, References, TimerQueue, Timer, TimerOwner, Busy, FixUp,
            Size;
    };
    constexpr Offsets kWide{48, 56, 152, 160, 168, 176, 184, 188, 192};
    constexpr Offsets kNarrow{32, 40, 136, 140, 144, 148, 152, 156, 160};
    constexpr Offsets kShared = sizeof(void*) == 8 ? kWide : kNarrow;
    static_assert(std::is_standard_layout_v<CTraceWriter>);
    static_assert(offsetof(CTraceWriter, lock_) == 0);
    static_assert(offsetof(CTraceWriter, pending_) == kShared.Pending);
    static_assert(offsetof(CTraceWriter, lastWrite_) == kShared.LastWrite);
    static_assert(offsetof(CTraceWriter, references_) == kShared.References);
    static_assert(offsetof(CTraceWriter, timerQueue_) == kShared.TimerQueue);
    static_assert(offsetof(CTraceWriter, timer_) == kShared.Timer);
    static_assert(offsetof(CTraceWriter, timerOwner_) == kShared.TimerOwner);
    static_assert(offsetof(CTraceWriter, busy_) == kShared.Busy);
    static_assert(offsetof(CTraceWriter, pathFixUpAllowed_) == kShared.FixUp);
    static_assert(sizeof(CTraceWriter) == kShared.Size);
}

LONG CTraceWriter::Detach(CTraceLogFile& file) {
    const LONG remaining = --references_;
    Shutdown(file);
    // At exit a thread may have died half way through changing the pending buffer.
    if (remaining == 0 && !IsProcessExiting()) delete this;
    return remaining;
}

void CTraceWriter::Append(CTraceLogFile& file, const char* text) {
    lock_.Lock();
    if (!pending_) pending_.reset(new CHeapBuffer);
    if (pending_) {
        AppendLines(*pending_, text);
        StartTimer(file);
    }
    lock_.Unlock();
}

bool CTraceWriter::HasPending() {
    lock_.Lock();
    const bool any = pending_ && pending_->Length() > 0;
    lock_.Unlock();
    return any;
}

void CTraceWriter::Flush(CTraceLogFile& file, BOOL fromTimer) {
    file.Lock.Lock();
    if ((!fromTimer || lastWrite_.GetElapsedMs() > kMinWriteGapMs) && HasPending()) {
        UniqueHandle log = OpenLogFile(file);
        CHeapBuffer text;
        lock_.Lock();
        text.Swap(pending_.get());
        lock_.Unlock();
        WriteBuffer(file, log, text);
    }
    file.Lock.Unlock();
}

void CTraceWriter::Shutdown(CTraceLogFile& file) {
    // The timer goes first: a line that another module appends from here on starts a new one.
    StopTimer();
    // At exit the file's lock is free unless its holder has died, and then it guards nothing.
    const bool fileLocked = !IsProcessExiting();
    if (fileLocked) file.Lock.Lock();
    UniqueHandle log = HasPending() ? OpenLogFile(file) : UniqueHandle();
    if (TryLockPatiently(lock_)) {
        const std::unique_ptr<CHeapBuffer> text = std::move(pending_);
        lock_.Unlock();
        if (text) WriteBuffer(file, log, *text);
    }
    if (fileLocked) file.Lock.Unlock();
}

void CALLBACK CTraceWriter::OnTimer(void* file, BOOLEAN) {
    auto& log = *static_cast<CTraceLogFile*>(file);
    CTraceWriter& self = *log.Writer;
    if (++self.busy_ == 1) self.Flush(log, TRUE);
    --self.busy_;
}

HRESULT CTraceWriter::StartTimer(CTraceLogFile& file) {
    if (timerQueue_ || IsProcessExiting()) return S_OK;
    const HANDLE queue = CreateTimerQueue();
    if (!queue) return E_OUTOFMEMORY;
    file.Writer = this;
    if (!CreateTimerQueueTimer(&timer_, queue, OnTimer, &file, kFlushPeriodMs, kFlushPeriodMs, 0)) {
        DeleteTimerQueueEx(queue, nullptr);
        return E_OUTOFMEMORY;
    }
    timerQueue_ = queue;
    timerOwner_ = &TraceFlags;
    return S_OK;
}

void CTraceWriter::StopTimer() {
    if (timerOwner_ != &TraceFlags || IsProcessExiting()) return;
    ++busy_;
    DeleteTimerQueueTimer(timerQueue_, timer_, INVALID_HANDLE_VALUE);
    timerOwner_ = nullptr;
    DeleteTimerQueueEx(timerQueue_.exchange(nullptr), nullptr);
    --busy_;
}

// The file is open for this one write only, so that others can read it in between. Text that comes
// while it was being opened needs it opened now.
void CTraceWriter::WriteBuffer(CTraceLogFile& file, UniqueHandle& log, CBaseBuffer& buffer) {
    if (buffer.Length() == 0) return;
    if (!log) log = OpenLogFile(file);
    LARGE_INTEGER end{};
    if (log && SetFilePointerEx(log.Get(), {}, &end, FILE_END)) {
        DWORD written = 0;
        if (end.QuadPart == 0) {
            WriteFile(log.Get(), kByteOrderMark.data(), kByteOrderMark.size(), &written, nullptr);
        }
        WriteFile(log.Get(), buffer.Data(), buffer.Length(), &written, nullptr);
    }
    buffer.Reset();
    lastWrite_.Restart();
}

// Only one module at a time has it open to write, and that one has taken the text that it writes
// before another can: so the text of every module arrives in order.
UniqueHandle CTraceWriter::OpenLogFile(CTraceLogFile& file) {
    for (const CStopwatch waited;; Sleep(1)) {
        const HANDLE log = CreateFileW(file.Path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (log != INVALID_HANDLE_VALUE) return UniqueHandle(log);
        const DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED && MoveLogIntoFolder(file)) continue;
        const bool inUse = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
        if (!inUse || waited.GetElapsedMs() >= kPatienceMs) return UniqueHandle();
    }
}

// In the root of a drive an ordinary user may create folders but no files, so "c:\Log.txt" becomes
// "c:\Log.txt\Log.txt". The first module to meet that makes the folder, and the others follow it.
bool CTraceWriter::MoveLogIntoFolder(CTraceLogFile& file) {
    const std::wstring_view folder = file.Path;
    const std::wstring_view name = folder.substr(folder.find_last_of(L"\\/:") + 1);
    if (folder.size() + 1 + name.size() >= MAX_PATH) return false;

    if (pathFixUpAllowed_) CreateDirectoryW(file.Path, nullptr);
    const DWORD attributes = GetFileAttributesW(file.Path);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return false;
    }
    std::wmemcpy(file.Path + folder.size() + 1, name.data(), name.size() + 1);
    file.Path[folder.size()] = L'\\';
    pathFixUpAllowed_ = FALSE;
    return true;
}
