#include "src/multimedia/dshowflt/common/trace/trace_writer.h"

#include <cwchar>
#include <string_view>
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

CTraceWriter::CTraceWriter(const wchar_t* logPath) {
    lstrcpynW(path_, logPath, MAX_PATH);
}

CTraceWriter::~CTraceWriter() {
    if (pending_) WriteBuffer(*pending_);
}

LONG CTraceWriter::Detach() {
    const LONG remaining = --references_;
    Shutdown();
    // At exit a thread may have died half way through changing the pending buffer.
    if (remaining == 0 && !IsProcessExiting()) delete this;
    return remaining;
}

void CTraceWriter::Append(const char* text) {
    lock_.Lock();
    if (!pending_) pending_.reset(new CHeapBuffer);
    if (pending_) {
        AppendLines(*pending_, text);
        StartTimer();
    }
    lock_.Unlock();
}

void CTraceWriter::Flush(BOOL fromTimer) {
    CHeapBuffer text;
    fileLock_.Lock();
    if (!fromTimer || lastWrite_.GetElapsedMs() > kMinWriteGapMs) {
        lock_.Lock();
        text.Swap(pending_.get());
        lock_.Unlock();
        WriteBuffer(text);
    }
    fileLock_.Unlock();
}

void CTraceWriter::Shutdown() {
    // The timer goes first: a line that another module appends from here on starts a new one.
    StopTimer();
    // At exit the file's lock is free unless its holder has died, and then it guards nothing.
    const bool fileLocked = !IsProcessExiting();
    if (fileLocked) fileLock_.Lock();
    if (TryLockPatiently(lock_)) {
        const std::unique_ptr<CHeapBuffer> text = std::move(pending_);
        lock_.Unlock();
        if (text) WriteBuffer(*text);
    }
    if (fileLocked) fileLock_.Unlock();
}

void CALLBACK CTraceWriter::OnTimer(void* writer, BOOLEAN) {
    auto& self = *static_cast<CTraceWriter*>(writer);
    if (++self.busy_ == 1) self.Flush(TRUE);
    --self.busy_;
}

HRESULT CTraceWriter::StartTimer() {
    if (timerQueue_ || IsProcessExiting()) return S_OK;
    const HANDLE queue = CreateTimerQueue();
    if (!queue) return E_OUTOFMEMORY;
    if (!CreateTimerQueueTimer(&timer_, queue, OnTimer, this, kFlushPeriodMs, kFlushPeriodMs, 0)) {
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

void CTraceWriter::WriteBuffer(CBaseBuffer& buffer) {
    if (buffer.Length() == 0) return;
    WriteLogFile(buffer.Data(), buffer.Length());
    buffer.Reset();
    lastWrite_.Restart();
}

// The file is open for this one write only, so that others can read it in between.
void CTraceWriter::WriteLogFile(const void* bytes, int length) {
    const UniqueHandle file = AdoptFileHandle(OpenLogFile());
    LARGE_INTEGER end{};
    if (!file || !SetFilePointerEx(file.Get(), {}, &end, FILE_END)) return;
    DWORD written = 0;
    if (end.QuadPart == 0) {
        WriteFile(file.Get(), kByteOrderMark.data(), kByteOrderMark.size(), &written, nullptr);
    }
    WriteFile(file.Get(), bytes, length, &written, nullptr);
}

HANDLE CTraceWriter::OpenLogFile() {
    for (const CStopwatch waited;; Sleep(1)) {
        const HANDLE file = CreateFileW(path_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        const DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED && pathFixUpAllowed_ && MoveLogIntoFolder()) continue;
        const bool inUse = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
        if (!inUse || waited.GetElapsedMs() >= kPatienceMs) return file;
    }
}

// In the root of a drive an ordinary user may create folders but no files, so "c:\Log.txt" becomes
// "c:\Log.txt\Log.txt".
bool CTraceWriter::MoveLogIntoFolder() {
    const std::wstring_view folder = path_;
    const std::wstring_view name = folder.substr(folder.find_last_of(L"\\/:") + 1);
    if (folder.size() + 1 + name.size() >= MAX_PATH) return false;

    CreateDirectoryW(path_, nullptr);
    const DWORD attributes = GetFileAttributesW(path_);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return false;
    }
    std::wmemcpy(path_ + folder.size() + 1, name.data(), name.size() + 1);
    path_[folder.size()] = L'\\';
    pathFixUpAllowed_ = FALSE;
    return true;
}
