#include "src/multimedia/dshowflt/qvmj2k/pages/encoder_page.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "src/multimedia/dshowflt/baseclasses/server/class_factory.h"
#include "src/multimedia/dshowflt/common/system/text.h"
#include "src/multimedia/dshowflt/qvmj2k/resource.h"

namespace {

constexpr int kLowestRatio = 1;
constexpr int kHighestRatio = 250;
constexpr int kRatioDigits = 3;
constexpr int kSliderPage = 10;
constexpr int kSliderTickSpacing = 30;

// The list ends with one more entry, "Custom Quality", which stands for every other ratio.
constexpr std::array kPresetRatios{1, 18, 24, 30, 40, 55, 70, 90, 110, 140, 180};
constexpr int kCustomPreset = kPresetRatios.size();

struct BitRateUnit {
    const wchar_t* Name;
    double Bits;
    int Decimals;
};
constexpr std::array<BitRateUnit, 3> kUnits{{
    {L"KByte / sec", 8 * 1024, 2},
    {L"MByte / sec", 8 * 1024 * 1024, 4},
    {L"Kbit  / sec", 1024, 1},
}};

}  // namespace

CUnknown* J2K_ENCODER_Properties::CreateInstance(IUnknown* outer, HRESULT* hr) {
    return CreateNew<J2K_ENCODER_Properties>(hr, outer);
}

J2K_ENCODER_Properties::J2K_ENCODER_Properties(IUnknown* outer)
    : FilterPage(outer, IDD_ENCODER_PAGE, IDS_ENCODER_TITLE, kEncoderName) {
    // The host may not have registered the slider's window class.
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
}

HRESULT J2K_ENCODER_Properties::OnConnect(IUnknown* filter) {
    encoder_ = QueryAs<IZPMJ2KEncoder>(filter, IID_IMJ2KEncoder);
    if (!encoder_) return E_NOINTERFACE;
    ULONG ratio = kLowestRatio;
    encoder_->get_CompressionRatio(&ratio);
    ratio_ = static_cast<int>(ratio);
    encoder_->get_AvgTimePerFrame(&avgTimePerFrame_);
    encoder_->get_FrameWidth(&frameWidth_);
    encoder_->get_FrameHeight(&frameHeight_);
    encoder_->get_BitsPerPixel(&bitsPerPixel_);
    // The controls of an open page must not go on showing the filter before this one.
    if (Active()) UpdateRatioControls();
    return FilterPage::OnConnect(filter);
}

HRESULT J2K_ENCODER_Properties::OnDisconnect() {
    if (!encoder_) return E_UNEXPECTED;
    encoder_.Reset();
    return S_OK;
}

HRESULT J2K_ENCODER_Properties::OnActivate() {
    for (int preset = 0; preset <= kCustomPreset; ++preset) {
        const ResourceText name(IDS_FIRST_PRESET + preset);
        Send(IDC_PRESET, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.Text));
    }
    Send(IDC_RATIO_SLIDER, TBM_SETRANGE, TRUE, MAKELPARAM(kLowestRatio, kHighestRatio));
    Send(IDC_RATIO_SLIDER, TBM_SETPAGESIZE, 0, kSliderPage);
    Send(IDC_RATIO_SLIDER, TBM_SETTICFREQ, kSliderTickSpacing);
    for (const BitRateUnit& unit : kUnits) {
        Send(IDC_UNIT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(unit.Name));
    }
    Send(IDC_UNIT, CB_SETCURSEL, unitIndex_);
    Send(IDC_RATIO_EDIT, EM_LIMITTEXT, kRatioDigits);
    UpdateRatioControls();
    return FilterPage::OnActivate();
}

HRESULT J2K_ENCODER_Properties::OnDeactivate() {
    ratio_ = TypedRatio();
    return FilterPage::OnDeactivate();
}

HRESULT J2K_ENCODER_Properties::OnApplyChanges() {
    if (Active()) ratio_ = TypedRatio();
    encoder_->put_CompressionRatio(ratio_);
    return S_OK;
}

INT_PTR J2K_ENCODER_Properties::OnReceiveMessage(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
    if (message == WM_COMMAND && Active()) OnCommand(LOWORD(wParam), HIWORD(wParam));
    if (message == WM_HSCROLL &&
        reinterpret_cast<HWND>(lParam) == GetDlgItem(window, IDC_RATIO_SLIDER)) {
        // The edit is rewritten, and its notification marks the page dirty.
        ratio_ = static_cast<int>(Send(IDC_RATIO_SLIDER, TBM_GETPOS));
        UpdateRatioControls();
    }
    return FilterPage::OnReceiveMessage(window, message, wParam, lParam);
}

void J2K_ENCODER_Properties::OnCommand(int control, int notification) {
    if (control == IDC_PRESET && notification == CBN_SELCHANGE) {
        const std::size_t preset = Send(IDC_PRESET, CB_GETCURSEL);
        if (preset < kPresetRatios.size()) ratio_ = kPresetRatios[preset];
        UpdateRatioControls();
    } else if (control == IDC_UNIT && notification == CBN_SELCHANGE) {
        const std::size_t unit = Send(IDC_UNIT, CB_GETCURSEL);
        if (unit < kUnits.size()) unitIndex_ = static_cast<int>(unit);
        UpdateRatioControls();
    } else if (control == IDC_RATIO_EDIT && notification == EN_CHANGE) {
        OnRatioTyped();
    } else {
        return;
    }
    SetDirty();
}

void J2K_ENCODER_Properties::OnRatioTyped() {
    const int typed = TypedRatio();
    ratio_ = std::clamp(typed, kLowestRatio, kHighestRatio);
    UpdateRatioControls(ratio_ == typed ? IDC_RATIO_EDIT : 0);
}

void J2K_ENCODER_Properties::UpdateRatioControls(int excluded) {
    Send(IDC_RATIO_SLIDER, TBM_SETPOS, TRUE, ratio_);
    Send(IDC_PRESET, CB_SETCURSEL,
         std::ranges::find(kPresetRatios, ratio_) - kPresetRatios.begin());
    if (excluded != IDC_RATIO_EDIT) {
        SetDlgItemInt(Window(), IDC_RATIO_EDIT, ratio_, TRUE);
        EnableWindow(GetDlgItem(Window(), IDC_RATIO_EDIT), TRUE);
        EnableWindow(GetDlgItem(Window(), IDC_RATIO_SLIDER), TRUE);
    }

    char text[80] = "Estimated BitRate:  N/A ";
    if (const float estimate = Estimate(); estimate != 0) {
        FormatText(text, "Estimated BitRate:  %6.*f", kUnits[unitIndex_].Decimals, estimate);
    }
    SetDlgItemTextA(Window(), IDC_ESTIMATE, text);
}

float J2K_ENCODER_Properties::Estimate() const {
    constexpr double kTimeUnitsPerSecond = 1e7;
    if (avgTimePerFrame_ == 0) return 0;
    // The height of a top-down frame is negative.
    const double rows = std::fabs(static_cast<LONG>(frameHeight_));
    const double frameBits = static_cast<double>(bitsPerPixel_) * frameWidth_ * rows;
    const double bitRate = frameBits * (kTimeUnitsPerSecond / avgTimePerFrame_) / ratio_;
    return static_cast<float>(bitRate / kUnits[unitIndex_].Bits);
}

int J2K_ENCODER_Properties::TypedRatio() const {
    char text[256] = "";
    GetDlgItemTextA(Window(), IDC_RATIO_EDIT, text, sizeof text);
    return std::strtol(text, nullptr, 10);
}

LRESULT J2K_ENCODER_Properties::Send(int control, UINT message, WPARAM wParam,
                                     LPARAM lParam) const {
    return SendDlgItemMessageW(Window(), control, message, wParam, lParam);
}
