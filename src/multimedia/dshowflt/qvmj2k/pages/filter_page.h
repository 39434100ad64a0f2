// What the two property pages share: the name of their filter, and the help that is found by it.
// Only the thread that owns the property frame may call.
#pragma once

#include "src/multimedia/dshowflt/baseclasses/server/property_page.h"

class FilterPage : public CBasePropertyPage {
public:
    STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override;
    STDMETHODIMP Help(const OLECHAR*) override;

protected:
    FilterPage(IUnknown* outer, int dialogId, int titleId, const wchar_t* defaultName);

    HRESULT OnConnect(IUnknown* filter) override;
    HRESULT OnActivate() override;
    HRESULT OnDeactivate() override;
    INT_PTR OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Whether the controls are set up, so that a change in one is the user's doing.
    bool Active() const { return active_; }

private:
    const wchar_t* const defaultName_;
    char filterName_[MAX_PATH];
    bool active_ = false;
};
