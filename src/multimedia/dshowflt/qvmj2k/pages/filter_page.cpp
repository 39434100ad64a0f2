#include "src/multimedia/dshowflt/qvmj2k/pages/filter_page.h"

#include "src/multimedia/dshowflt/common/graph/filter_naming.h"
#include "src/multimedia/dshowflt/common/help/filter_help.h"
#include "src/multimedia/dshowflt/common/help/help_hook.h"
#include "src/multimedia/dshowflt/common/system/text.h"

FilterPage::FilterPage(IUnknown* outer, int dialogId, int titleId, const wchar_t* defaultName)
    : CBasePropertyPage(outer, dialogId, titleId), defaultName_(defaultName) {
    // A frame may ask for the page's information before it names the filter.
    NarrowText(filterName_, defaultName_);
}

STDMETHODIMP FilterPage::GetPageInfo(PROPPAGEINFO* info) {
    RETURN_IF_FAILED(CBasePropertyPage::GetPageInfo(info));
    MakeHelpFileName(info, filterName_);
    return S_OK;
}

STDMETHODIMP FilterPage::Help(const OLECHAR*) {
    ShowFilterHelp(filterName_, kFilterHelp);
    return S_OK;
}

HRESULT FilterPage::OnConnect(IUnknown* filter) {
    const UniqueBstr name = GetFilterOwnName(filter);
    NarrowText(filterName_, name ? name.Get() : defaultName_);
    return S_OK;
}

HRESULT FilterPage::OnActivate() {
    InstallHelpHook(Window(), filterName_, kFilterHelp);
    active_ = true;
    return S_OK;
}

HRESULT FilterPage::OnDeactivate() {
    RemoveHelpHook(Window());
    active_ = false;
    return S_OK;
}

INT_PTR FilterPage::OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_HELP) {
        if (active_) Help(nullptr);
        return TRUE;
    }
    // A window destroyed without Deactivate must not leave the hook behind when the module unloads.
    if (message == WM_DESTROY && active_) OnDeactivate();
    return CBasePropertyPage::OnReceiveMessage(window, message, wParam, lParam);
}
