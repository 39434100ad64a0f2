// A property page for one object, made from a dialog resource of this module. Only the thread that
// owns the property frame may call.
#pragma once

#include <ocidl.h>

#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"
#include "src/multimedia/dshowflt/baseclasses/com/unknown.h"

class CBasePropertyPage : public CUnknown, public IPropertyPage {
public:
    DELEGATE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    STDMETHODIMP SetPageSite(IPropertyPageSite* site) override;
    STDMETHODIMP Activate(HWND parent, const RECT* place, BOOL modal) override;
    STDMETHODIMP Deactivate() override;
    STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override;
    STDMETHODIMP SetObjects(ULONG count, IUnknown** objects) override;
    STDMETHODIMP Show(UINT command) override;
    STDMETHODIMP Move(const RECT* place) override;
    STDMETHODIMP IsPageDirty() override { return dirty_ ? S_OK : S_FALSE; }
    STDMETHODIMP Apply() override;
    STDMETHODIMP Help(const OLECHAR*) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(MSG*) override { return E_NOTIMPL; }

protected:
    CBasePropertyPage(IUnknown* outer, int dialogId, int titleId)
        : CUnknown(outer), dialogId_(dialogId), titleId_(titleId) {}

    virtual HRESULT OnConnect(IUnknown*) { return S_OK; }
    virtual HRESULT OnDisconnect() { return S_OK; }
    virtual HRESULT OnActivate() { return S_OK; }
    virtual HRESULT OnDeactivate() { return S_OK; }
    // Called only while the page is dirty. Its window may be gone by then.
    virtual HRESULT OnApplyChanges() { return S_OK; }
    // Answers as a dialog procedure does: FALSE leaves the message to the dialog manager.
    virtual INT_PTR OnReceiveMessage(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

    // Null while the page is not active.
    HWND Window() const { return window_; }

    // Tells the frame that there is something to apply.
    void SetDirty();

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    SIZE MeasureDialog() const;

    const int dialogId_;
    const int titleId_;
    ComPtr<IPropertyPageSite> site_;
    HWND window_ = nullptr;
    bool connected_ = false;
    bool dirty_ = false;
};

// A text from this module's string table; empty if there is none.
struct ResourceText {
    explicit ResourceText(int id);
    wchar_t Text[256] = L"";
};
