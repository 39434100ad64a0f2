#include "src/multimedia/dshowflt/common/help/help_hook.h"

#include <memory>
#include <new>

#include "src/multimedia/dshowflt/common/help/filter_help.h"
#include "src/multimedia/dshowflt/common/system/buffer.h"
#include "src/multimedia/dshowflt/common/system/text.h"

namespace {

// The frame's user data is the host's to fill with anything, so it is never followed: the record is
// found through a window property. It is shown in the user data only if the host keeps none there.
constexpr wchar_t kRecordProperty[] = L"ZEPH.HelpHookRecord";

// On the process heap, since a page of another module may be the one to remove the hook.
struct HelpHookRecord : ProcessHeapObject {
    char Tag[4] = {'Z', 'E', 'P', 'H'};
    char FilterName[MAX_PATH];
    HWND Page;
    WNDPROC PreviousProc;
    LONG_PTR PreviousUserData;
    HelpKind Kind;
};

HelpHookRecord* RecordOf(HWND frame) {
    return static_cast<HelpHookRecord*>(GetPropW(frame, kRecordProperty));
}

WNDPROC ExchangeWindowProc(HWND window, WNDPROC procedure) {
    return reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
}

void Unhook(HWND frame) {
    const std::unique_ptr<HelpHookRecord> record(RecordOf(frame));
    if (!record) return;
    ExchangeWindowProc(frame, record->PreviousProc);
    if (GetWindowLongPtrW(frame, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(record.get())) {
        SetWindowLongPtrW(frame, GWLP_USERDATA, record->PreviousUserData);
    }
    RemovePropW(frame, kRecordProperty);
}

// Takes a copy: a message box runs a message loop, in which the hook may be removed.
void ShowHelp(HelpHookRecord record) {
    if (ShowFilterHelp(record.FilterName, record.Kind) != kHelpShown) {
        MessageBoxA(nullptr, "Can't find help file.", record.FilterName, MB_OK);
    }
}

}  // namespace

HRESULT InstallHelpHook(HWND page, const char* filterName, HelpKind kind) {
    if (!filterName) return E_POINTER;
    const HWND frame = GetParent(page);
    if (!frame) return E_INVALIDARG;
    if (RecordOf(frame)) return S_OK;

    std::unique_ptr<HelpHookRecord> owner(new HelpHookRecord);
    if (!owner || !SetPropW(frame, kRecordProperty, owner.get())) return E_OUTOFMEMORY;
    HelpHookRecord* const record = owner.release();
    FormatText(record->FilterName, "%s", filterName);
    record->Page = page;
    record->Kind = kind;
    record->PreviousUserData = GetWindowLongPtrW(frame, GWLP_USERDATA);
    if (record->PreviousUserData == 0) {
        SetWindowLongPtrW(frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));
    }
    record->PreviousProc = ExchangeWindowProc(frame, HelpHookProc);
    return S_OK;
}

int RemoveHelpHook(HWND page) {
    Unhook(GetParent(page));
    return 0;
}

LRESULT CALLBACK HelpHookProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
    const HelpHookRecord* record = RecordOf(frame);
    if (!record) return 0;
    if (message == WM_HELP) {
        ShowHelp(*record);
        return TRUE;
    }
    const WNDPROC previous = record->PreviousProc;
    if (message == WM_DESTROY) Unhook(frame);
    return CallWindowProcW(previous, frame, message, wParam, lParam);
}
