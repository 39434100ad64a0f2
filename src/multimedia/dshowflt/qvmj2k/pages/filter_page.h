// What the two property pages share: the name of their filter, and the help that is found by it.
// Only the thread that owns the property frame may call.
#pragma once

#include "src/multimedia/dshowflt/baseclasses/server/property_page.h"

inline constexpr IID IID_IFilterNaming{
    0x7F3A9E94, 0xB26E, 0x4E18, {0x9D, 0x5A, 0x6B, 0x0C, 0x8E, 0x2F, 0x4A, 0x71}};

// Offered by filters of the family that go by a name of their own; none in this module does.
struct IFilterNaming : IUnknown {
    STDMETHOD(GetFilterName)(BSTR* name) = 0;
};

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
