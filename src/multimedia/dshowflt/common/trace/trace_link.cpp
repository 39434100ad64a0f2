#include "src/multimedia/dshowflt/common/trace/trace_link.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <utility>

#include "src/multimedia/dshowflt/common/trace/exit_lock.h"
#include "src/multimedia/dshowflt/common/trace/trace.h"

namespace {

constexpr DWORD kSpinStepMs = 10;
constexpr int kAttachPatienceMs = 5000;
constexpr int kReleasePatienceMs = 1000;

// The contents of the mapping: two 32-bit words in a 32-bit process.
struct SharedBlock {
    CTraceWriter* Writer;
    LONG SpinWord;
};
static_assert(sizeof(SharedBlock) == 2 * sizeof(void*));

// A view of the mapping that holds its spin lock, if that can be had in time.
class SharedView {
public:
    SharedView(HANDLE mapping, int patienceMs)
        : block_(static_cast<SharedBlock*>(
              MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(SharedBlock)))),
          locked_(block_ && TakeSpinLock(patienceMs)) {}
    SharedView(const SharedView&) = delete;
    SharedView& operator=(const SharedView&) = delete;
    ~SharedView() {
        if (locked_) InterlockedDecrement(&block_->SpinWord);
        if (block_) UnmapViewOfFile(block_);
    }

    SharedBlock* Block() const { return block_; }
    bool IsLocked() const { return locked_; }

private:
    // A waiter withdraws before it sleeps; otherwise two waiters would keep each other out.
    bool TakeSpinLock(int patienceMs) {
        for (const CStopwatch waited; InterlockedIncrement(&block_->SpinWord) > 1;) {
            InterlockedDecrement(&block_->SpinWord);
            if (IsProcessExiting() || waited.GetElapsedMs() >= patienceMs) return false;
            Sleep(kSpinStepMs);
        }
        return true;
    }

    SharedBlock* block_;
    bool locked_;
};

// Named from the wide path: two paths that differ only in letters outside the code page are two
// logs.
HANDLE OpenSharedMapping(const wchar_t* logPath, int version) {
    wchar_t name[2 * MAX_PATH] = {};
    std::swprintf(name, std::size(name), L"%08lX.%d.%ls", GetCurrentProcessId(), version, logPath);
    std::ranges::replace(name, L'\\', L'/');
    return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(SharedBlock),
                              name);
}

HMODULE AddModuleReference() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<const char*>(&TraceFlags), &module);
    return module;
}

void DropModuleReference(HMODULE module) {
    if (module) FreeLibrary(module);
}

}  // namespace

// The loader is called outside our lock only: a thread inside DllMain may be about to trace.
// At exit a thread may have died inside, holding the lock, perhaps in the middle of a flush. It
// changes nothing any more, and left the link attached or not: if attached, it is used as it is.
template <typename Use>
void CTraceWriterLink::UseWriter(const wchar_t* logPath, int version, Use use) {
    if (closing_) return;
    {
        const ExitSafeLock lock(lock_);
        if (writer_ && (lock || IsProcessExiting())) return use(*writer_);
        if (!lock) return;
    }
    // An unloading module is gone when its statics are; a reference would only keep its image.
    HMODULE spare = file_.Unloading ? nullptr : AddModuleReference();
    if (const ExitSafeLock lock(lock_); lock) {
        if (!writer_ && !closing_) Connect(logPath, version);
        if (writer_) {
            if (!heldModule_) std::swap(heldModule_, spare);
            use(*writer_);
        }
    }
    DropModuleReference(spare);
}

CTraceWriter* CTraceWriterLink::Attach(const wchar_t* logPath, int version) {
    CTraceWriter* attached = nullptr;
    UseWriter(logPath, version, [&](CTraceWriter& writer) { attached = &writer; });
    return attached;
}

void CTraceWriterLink::Append(const wchar_t* logPath, const char* text) {
    UseWriter(logPath, kTraceWriterVersion,
              [&](CTraceWriter& writer) { writer.Append(file_, text); });
}

void CTraceWriterLink::Flush(const wchar_t* logPath) {
    UseWriter(logPath, kTraceWriterVersion,
              [this](CTraceWriter& writer) { writer.Flush(file_, FALSE); });
}

void CTraceWriterLink::Release() {
    HMODULE module = nullptr;
    {
        const CAutoLock lock(lock_);
        Disconnect();
        if (!writer_) module = std::exchange(heldModule_, nullptr);
    }
    DropModuleReference(module);
}

void CTraceWriterLink::Close() {
    closing_ = true;
    if (IsProcessExiting()) {
        Disconnect();
    } else {
        Release();
    }
}

void CTraceWriterLink::Connect(const wchar_t* logPath, int version) {
    mapping_.Reset(OpenSharedMapping(logPath, version));
    if (!mapping_) return;
    lstrcpynW(file_.Path, logPath, MAX_PATH);
    if (const SharedView view(mapping_.Get(), kAttachPatienceMs); view.IsLocked()) {
        CTraceWriter*& shared = view.Block()->Writer;
        if (!shared) shared = new CTraceWriter;
        writer_ = shared;
        if (writer_) writer_->AddRef();
    }
    if (!writer_) Disconnect();
}

// The module's reference keeps the writer alive while it writes, however long that takes; the spin
// lock is held only to let go of it. Without the lock the last reference leaves the writer to the
// next module that attaches: the writer is freed only where no module can be attaching. The last
// reference stays while it has text that the file would not take, unless the module closes.
void CTraceWriterLink::Disconnect() {
    if (writer_ && !writer_->Shutdown(file_) && writer_->References() == 1 && !closing_) return;
    if (CTraceWriter* writer = std::exchange(writer_, nullptr)) {
        const SharedView view(mapping_.Get(), kReleasePatienceMs);
        const bool published = view.IsLocked() && view.Block()->Writer == writer;
        if (writer->Detach(published) == 0 && published) view.Block()->Writer = nullptr;
    }
    mapping_.Reset();
}
