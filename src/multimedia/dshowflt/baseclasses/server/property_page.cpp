#include "src/multimedia/dshowflt/baseclasses/server/property_page.h"

#include <olectl.h>
#include <shlwapi.h>

#include <iterator>
#include <utility>

#include "src/multimedia/dshowflt/baseclasses/server/module_instance.h"

ResourceText::ResourceText(int id) {
    LoadStringW(g_hInst, id, Text, std::size(Text));
}

HRESULT CBasePropertyPage::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (iid == IID_IPropertyPage) return GetInterface<IPropertyPage>(this, out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

STDMETHODIMP CBasePropertyPage::SetPageSite(IPropertyPageSite* site) {
    if (site && site_) return E_UNEXPECTED;
    site_ = ComPtr(site);
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::SetObjects(ULONG count, IUnknown** objects) {
    if (count > 1) return E_UNEXPECTED;
    if (count == 0) {
        connected_ = false;
        return OnDisconnect();
    }
    if (!objects || !objects[0]) return E_POINTER;
    const HRESULT hr = OnConnect(objects[0]);
    connected_ = SUCCEEDED(hr);
    return hr;
}

STDMETHODIMP CBasePropertyPage::Activate(HWND parent, const RECT* place, BOOL) {
    if (!place) return E_POINTER;
    if (!connected_ || window_) return E_UNEXPECTED;
    if (!CreateDialogParamW(g_hInst, MAKEINTRESOURCEW(dialogId_), parent, DialogProc,
                            reinterpret_cast<LPARAM>(this))) {
        return E_OUTOFMEMORY;
    }
    if (const HRESULT hr = OnActivate(); FAILED(hr)) {
        DestroyWindow(window_);
        return hr;
    }
    Move(place);
    return Show(SW_SHOWNORMAL);
}

STDMETHODIMP CBasePropertyPage::Deactivate() {
    if (!window_) return E_UNEXPECTED;
    OnDeactivate();
    DestroyWindow(window_);
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::GetPageInfo(PROPPAGEINFO* info) {
    if (!info) return E_POINTER;
    *info = {};
    info->cb = sizeof *info;
    info->size = MeasureDialog();
    return SHStrDupW(ResourceText(titleId_).Text, &info->pszTitle);
}

// A template is in dialog units, and only a window made from it knows the size of its font.
SIZE CBasePropertyPage::MeasureDialog() const {
    RECT bounds{};
    if (HWND dialog = CreateDialogParamW(g_hInst, MAKEINTRESOURCEW(dialogId_), GetDesktopWindow(),
                                         DialogProc, 0)) {
        GetWindowRect(dialog, &bounds);
        DestroyWindow(dialog);
    }
    return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

STDMETHODIMP CBasePropertyPage::Show(UINT command) {
    if (!window_) return E_UNEXPECTED;
    if (command != SW_SHOW && command != SW_SHOWNORMAL && command != SW_HIDE) return E_INVALIDARG;
    ShowWindow(window_, command);
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::Move(const RECT* place) {
    if (!place) return E_POINTER;
    if (!window_) return E_UNEXPECTED;
    MoveWindow(window_, place->left, place->top, place->right - place->left,
               place->bottom - place->top, TRUE);
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::Apply() {
    if (!connected_) return E_UNEXPECTED;
    if (dirty_) RETURN_IF_FAILED(OnApplyChanges());
    dirty_ = false;
    return S_OK;
}

void CBasePropertyPage::SetDirty() {
    dirty_ = true;
    if (site_) site_->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

INT_PTR CBasePropertyPage::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) SetWindowLongPtrW(window, DWLP_USER, lParam);
    auto* page = reinterpret_cast<CBasePropertyPage*>(GetWindowLongPtrW(window, DWLP_USER));
    if (!page) return FALSE;

    // The window holds a reference, so that a frame may destroy it and release the page in either
    // order, with or without Deactivate.
    if (message == WM_INITDIALOG) {
        page->window_ = window;
        page->NonDelegatingAddRef();
    }
    const INT_PTR result = page->OnReceiveMessage(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, DWLP_USER, 0);
        page->window_ = nullptr;
        page->NonDelegatingRelease();
    }
    return result;
}
