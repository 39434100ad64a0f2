// The decoder's property page. The decoder has no settings, so the page offers only help.
#pragma once

#include "src/multimedia/dshowflt/qvmj2k/pages/filter_page.h"

class J2K_Decoder_Properties final : public FilterPage {
public:
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* hr);
    explicit J2K_Decoder_Properties(IUnknown* outer);

private:
    INT_PTR OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
};
