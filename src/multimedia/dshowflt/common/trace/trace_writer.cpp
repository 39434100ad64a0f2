#include "src/multimedia/dshowflt/common/trace/trace_writer.h"

#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <string_view>
#include <type_traits>
#include <utility>

#include "src/multimedia/dshowflt/baseclasses/com/handles.h"
#include "src/multimedia/dshowflt/common/system/text.h"
#include "src/multimedia/dshowflt/common/trace/trace.h"

namespace {

constexpr DWORD kFlushPeriodMs = 500;
constexpr int kMinWriteGapMs = 50;
constexpr int kPatienceMs = 1000;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kDropNoteSize = 80;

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

// The text counts once it is all there.
HRESULT AppendLines(CHeapBuffer& buffer, std::string_view text) {
    int size = 0;
    SplitAtLineEnds(text, [&](std::string_view piece) { size += piece.size(); });
    if (const HRESULT hr = buffer.ReserveMore(size, kMaxPendingText); FAILED(hr)) return hr;
    BYTE* out = buffer.End();
    SplitAtLineEnds(
        text, [&](std::string_view piece) { out = std::copy(piece.begin(), piece.end(), out); });
    buffer.Commit(size);
    return S_OK;
}

// At exit a thread that died inside the writer's lock has left the pending text whole up to its
// length: it is used without the lock.
bool MayUseText(bool locked) {
    return locked || IsProcessExiting();
}

// Opens the file for the module's flush. Others may read it meanwhile, and open it as viewers do,
// sharing reading and writing.
bool OpenLog(CTraceLogFile& file, DWORD disposition, DWORD& error) {
    file.HandleInDoubt = true;
    const HANDLE log = CreateFileW(file.Path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                   nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    error = log == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    file.Log.Reset(log == INVALID_HANDLE_VALUE ? nullptr : log);
    file.HandleInDoubt = false;
    return bool(file.Log);
}

// The file is open for one write only, so that others can read it in between. The handle stays in
// `Log` until it is closed.
void CloseLog(CTraceLogFile& file) {
    if (!file.Log) return;
    file.HandleInDoubt = true;
    CloseHandle(file.Log.Get());
    static_cast<void>(file.Log.Detach());
    file.HandleInDoubt = false;
}

bool IsInUse(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Waits a while for others who have it open.
void OpenExistingLog(CTraceLogFile& file, DWORD& error) {
    for (const CStopwatch waited;; Sleep(1)) {
        if (OpenLog(file, OPEN_EXISTING, error) || !IsInUse(error) ||
            waited.GetElapsedMs() >= kPatienceMs) {
            return;
        }
    }
}

// Not there yet, or a folder in its place.
bool MayBeMade(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_ACCESS_DENIED;
}

bool IsSameFile(const BY_HANDLE_FILE_INFORMATION& one, const BY_HANDLE_FILE_INFORMATION& other) {
    return one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
           one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

// Whether `handle` is one that the log may be written through.
bool IsWritableHandleOf(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& log) {
    BY_HANDLE_FILE_INFORMATION file{};
    DWORD written = 0;
    return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &file) &&
           IsSameFile(file, log) && WriteFile(handle, "", 0, &written, nullptr);
}

// At exit: the handle of the log that a flush died with as it opened or closed it, among the
// process's own. The file is open to no one else while it lives. Looking for it takes a moment,
// once, where that handle would otherwise cost the log its text.
UniqueHandle FindOrphanedLog(const wchar_t* path) {
    constexpr ULONG_PTR kHandleStep = 4, kLastHandle = 0x10000;
    const UniqueHandle probe = AdoptFileHandle(CreateFileW(
        path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION log{};
    if (!probe || !GetFileInformationByHandle(probe.Get(), &log)) return {};
    for (ULONG_PTR value = kHandleStep; value <= kLastHandle; value += kHandleStep) {
        const auto handle = reinterpret_cast<HANDLE>(value);
        if (handle != probe.Get() && IsWritableHandleOf(handle, log)) return UniqueHandle(handle);
    }
    return {};
}

// The lines that found no room, on a line of their own after the text that was there.
std::string_view DropNote(char (&out)[kDropNoteSize], LONG dropped) {
    if (dropped == 0) return {};
    return FormatText(out, "%s%ld lines dropped: the log could not be written", kLineEnd.data(),
                      dropped);
}

// Appends the text that the file has open for, after a byte-order mark in an empty file. A write
// that died on the way is taken up where it stopped.
void WriteLog(CTraceLogFile& file) {
    LARGE_INTEGER end{};
    if (!SetFilePointerEx(file.Log.Get(), {}, &end, FILE_END)) return;
    if (file.WriteStart < 0) file.WriteStart = end.QuadPart;
    auto done = static_cast<std::size_t>(std::max<LONGLONG>(0, end.QuadPart - file.WriteStart));
    char note[kDropNoteSize];
    for (std::string_view part : {file.WriteStart == 0 ? kByteOrderMark : std::string_view(),
                                  file.Writing->Text(), DropNote(note, file.Dropped)}) {
        const std::size_t skipped = std::min(done, part.size());
        part.remove_prefix(skipped);
        done -= skipped;
        DWORD written = 0;
        if (!part.empty()) WriteFile(file.Log.Get(), part.data(), part.size(), &written, nullptr);
    }
}

void EndWrite(CTraceLogFile& file) {
    file.Writing.reset();
    file.Dropped = 0;
    file.WriteStart = -1;
}

}  // namespace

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
            Dropped, Size;
    };
    constexpr Offsets kWide{48, 56, 152, 160, 168, 176, 184, 188, 192, 200};
    constexpr Offsets kNarrow{32, 40, 136, 140, 144, 148, 152, 156, 160, 168};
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
    static_assert(offsetof(CTraceWriter, dropped_) == kShared.Dropped);
    static_assert(sizeof(CTraceWriter) == kShared.Size);
    // And the pending text, which any module grows.
    static_assert(std::is_standard_layout_v<CHeapBuffer> && !std::is_polymorphic_v<CHeapBuffer>);
    static_assert(sizeof(CHeapBuffer) == sizeof(void*) + 2 * sizeof(int));
}

LONG CTraceWriter::Detach(bool mayFree) {
    const LONG remaining = --references_;
    // At exit a thread may have died half way through changing the writer.
    if (remaining == 0 && mayFree && !IsProcessExiting()) delete this;
    return remaining;
}

// A text that finds no room waits for the thread that traced it to write the pending text, so that
// lines are dropped only where no file takes them. Once some are, the others are dropped at once
// until a write makes room.
void CTraceWriter::Append(CTraceLogFile& file, const char* text) {
    for (bool wrote = false;; wrote = true) {
        {
            const ExitSafeLock lock(lock_);
            if (!MayUseText(bool(lock))) return;
            if (SUCCEEDED(AppendText(text))) {
                StartTimer(file);
                return;
            }
            if (wrote || dropped_ > 0) {
                ++dropped_;
                return;
            }
        }
        WritePending(file, false, kPatienceMs);
    }
}

HRESULT CTraceWriter::AppendText(const char* text) {
    if (!pending_) pending_.reset(new CHeapBuffer);
    return pending_ ? AppendLines(*pending_, text) : E_OUTOFMEMORY;
}

void CTraceWriter::Flush(CTraceLogFile& file, BOOL fromTimer) {
    WritePending(file, fromTimer, kWaitForever);
}

bool CTraceWriter::Shutdown(CTraceLogFile& file) {
    // The timer goes first: a line that another module appends from here on starts a new one.
    StopTimer(file);
    WritePending(file, false, kPatienceMs);
    const ExitSafeLock lock(lock_, kPatienceMs);
    return lock && !HasText();
}

bool CTraceWriter::HasText() const {
    return pending_ && pending_->Length() > 0;
}

bool CTraceWriter::IsDue(bool fromTimer, int patienceMs) {
    const ExitSafeLock lock(lock_, patienceMs);
    if (!MayUseText(bool(lock))) return false;
    // An idle writer keeps no text.
    if (!HasText()) pending_.reset();
    return pending_ && (!fromTimer || lastWrite_.GetElapsedMs() > kMinWriteGapMs);
}

// At exit the path's lock is free unless its holder has died, and then it guards nothing.
void CTraceWriter::WritePending(CTraceLogFile& file, bool fromTimer, int patienceMs) {
    const ExitSafeLock pathLock(file.Lock);
    if (IsProcessExiting()) ResumeDeadWrite(file);
    while (IsDue(fromTimer, patienceMs) && !WriteDue(file, patienceMs)) {
    }
    CloseLog(file);
}

// A flush of this module that died has left the file open to no one else, perhaps with the text
// that it took, perhaps still in the pending text too: the exit finishes its write. One that died
// opening or closing the file may have left it open under a handle that the exit looks for.
void CTraceWriter::ResumeDeadWrite(CTraceLogFile& file) {
    if (file.HandleInDoubt) {
        static_cast<void>(file.Log.Detach());
        file.Log = FindOrphanedLog(file.Path);
    }
    if (file.Writing && pending_.get() == file.Writing.get()) static_cast<void>(pending_.release());
    if (file.Writing && file.Log) WriteLog(file);
    EndWrite(file);
}

// Only one module at a time has the file open to write, and that one takes the text while it has
// it: so the text of every module arrives in order. A file is made only under the writer's lock,
// for text that is taken at once. Text stays pending while others have the file open, and is
// dropped only where there is no file to be had.
bool CTraceWriter::WriteDue(CTraceLogFile& file, int patienceMs) {
    DWORD error = ERROR_SUCCESS;
    if (!file.Log) OpenExistingLog(file, error);
    {
        const ExitSafeLock lock(lock_, patienceMs);
        if (!MayUseText(bool(lock))) return true;
        if (!file.Log && MayBeMade(error) && HasText()) {
            CreateLogFile(file, error);
            if (!file.Log && IsInUse(error)) return false;
        }
        if (!file.Log) {
            if (!IsInUse(error)) pending_.reset();
            return true;
        }
        if (!Take(file)) return true;
    }
    WriteLog(file);
    EndWrite(file);
    CloseLog(file);
    if (const ExitSafeLock lock(lock_, patienceMs); lock) lastWrite_.Restart();
    return true;
}

// Moves the pending text to the flush, under the writer's lock. The text is in both places for a
// moment, and never in neither: the exit knows what to make of a flush that died in between.
bool CTraceWriter::Take(CTraceLogFile& file) {
    if (!pending_) return false;
    file.Writing.reset(pending_.get());
    std::atomic_signal_fence(std::memory_order_seq_cst);
    static_cast<void>(pending_.release());
    file.Dropped = std::exchange(dropped_, 0);
    return true;
}

void CALLBACK CTraceWriter::OnTimer(void* file, BOOLEAN) {
    auto& log = *static_cast<CTraceLogFile*>(file);
    CTraceWriter& self = *log.Writer;
    if (++self.busy_ == 1) self.Flush(log, TRUE);
    --self.busy_;
}

// An unloading module starts none: its text waits for its detach.
HRESULT CTraceWriter::StartTimer(CTraceLogFile& file) {
    if (timerQueue_ || file.Unloading || IsProcessExiting()) return S_OK;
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

// The queue's thread is gone when this returns: a thread that is still ending as the process ends
// can crash it. Only an unloading module cannot wait, since that thread needs the loader lock.
void CTraceWriter::StopTimer(const CTraceLogFile& file) {
    if (timerOwner_ != &TraceFlags || IsProcessExiting()) return;
    ++busy_;
    DeleteTimerQueueTimer(timerQueue_, timer_, INVALID_HANDLE_VALUE);
    timerOwner_ = nullptr;
    DeleteTimerQueueEx(timerQueue_.exchange(nullptr),
                       file.Unloading ? nullptr : INVALID_HANDLE_VALUE);
    --busy_;
}

// Whoever has the file open waits for the writer's lock, which the caller holds: so it is tried
// once. An ordinary user may create folders but no files in the root of a drive.
void CTraceWriter::CreateLogFile(CTraceLogFile& file, DWORD& error) {
    while (!OpenLog(file, OPEN_ALWAYS, error) && error == ERROR_ACCESS_DENIED &&
           MoveLogIntoFolder(file)) {
    }
}

// "c:\Log.txt" becomes "c:\Log.txt\Log.txt". The first module to meet that makes the folder, and
// the others follow it.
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
