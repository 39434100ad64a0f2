// The encoder's property page: the compression ratio as a preset, on a slider and as a number, and
// the bit rate that it should give. The filter hears of a change only when the page is applied.
#pragma once

#include "src/multimedia/dshowflt/qvmj2k/pages/filter_page.h"
#include "src/multimedia/dshowflt/qvmj2k/qvmj2k.h"

class J2K_ENCODER_Properties final : public FilterPage {
public:
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* hr);
    explicit J2K_ENCODER_Properties(IUnknown* outer);

private:
    HRESULT OnConnect(IUnknown* filter) override;
    HRESULT OnDisconnect() override;
    HRESULT OnActivate() override;
    HRESULT OnDeactivate() override;
    HRESULT OnApplyChanges() override;
    INT_PTR OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnCommand(int control, int notification);
    void OnRatioTyped();

    // `excluded` is the control that the user is working in, which must not be rewritten.
    void UpdateRatioControls(int excluded = 0);
    float Estimate() const;
    int TypedRatio() const;
    LRESULT Send(int control, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    ComPtr<IZPMJ2KEncoder> encoder_;
    int ratio_ = 1;
    int unitIndex_ = 0;
    ULONG avgTimePerFrame_ = 0;
    ULONG frameWidth_ = 0;
    ULONG frameHeight_ = 0;
    ULONG bitsPerPixel_ = 0;
};
