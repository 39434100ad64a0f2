#include <windows.h>

#include <commctrl.h>
#include <olectl.h>
#include <shlwapi.h>

#include <optional>
#include <string>

#include "src/multimedia/dshowflt/baseclasses/com/handles.h"
#include "src/multimedia/dshowflt/baseclasses/com/unknown.h"
#include "src/multimedia/dshowflt/common/graph/filter_naming.h"
#include "tests/src/multimedia/dshowflt/host/private_registry.h"
#include "tests/src/multimedia/dshowflt/qvmj2k/module_fixture.h"

namespace {

enum Control { kPreset = 1005, kSlider = 1011, kEdit = 1012, kEstimate = 1015, kUnit = 1016 };

// The frame's side of a page. It can also pose as a filter with a name of its own.
class Site : public CUnknown, public IPropertyPageSite, public IFilterNaming {
public:
    DELEGATE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IFilterNaming) return GetInterface<IFilterNaming>(this, out);
        return CUnknown::NonDelegatingQueryInterface(iid, out);
    }
    STDMETHODIMP OnStatusChange(DWORD flags) override {
        Status |= flags;
        return S_OK;
    }
    STDMETHODIMP GetLocaleID(LCID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetPageContainer(IUnknown**) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(MSG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetFilterName(BSTR* name) override {
        *name = SysAllocString(std::wstring(1000, L'n').c_str());
        return S_OK;
    }

    DWORD Status = 0;
};

// Why a control's label does not fit in it: empty if it does, none if the control shows no label.
// Static text may wrap; a check box or radio button draws its box beside the label.
std::optional<std::string> WhyLabelIsCut(HWND control) {
    char className[32] = "";
    char label[200] = "";
    GetClassNameA(control, className, sizeof className);
    const int length = GetWindowTextA(control, label, sizeof label);
    const auto style = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
    const bool isStatic = lstrcmpiA(className, "Static") == 0;
    const bool isButton = lstrcmpiA(className, "Button") == 0;
    if (length == 0 || !(isStatic || isButton)) return std::nullopt;

    RECT client{};
    GetClientRect(control, &client);
    const HDC dc = GetDC(control);
    const auto font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32A(dc, label, length, &extent);
    const DWORD type = style & (isStatic ? SS_TYPEMASK : BS_TYPEMASK);
    if (isButton && type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && type != BS_GROUPBOX) {
        extent.cx += GetSystemMetrics(SM_CXMENUCHECK) + extent.cy / 2;
    }
    RECT lines = client;
    const bool wraps = isStatic && (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
    if (wraps) DrawTextA(dc, label, length, &lines, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    SelectObject(dc, old);
    ReleaseDC(control, dc);

    std::string why;
    if (wraps && lines.bottom > client.bottom) {
        why = "wraps to " + std::to_string(lines.bottom) + " pixels in ";
    } else if (!wraps && extent.cx > client.right) {
        why = "is " + std::to_string(extent.cx) + " pixels wide in ";
    } else if (extent.cy > client.bottom) {
        why = "is " + std::to_string(extent.cy) + " pixels tall in ";
    } else {
        return "";
    }
    return '"' + std::string(label) + "\" " + why + std::to_string(client.right) + " x " +
           std::to_string(client.bottom);
}

class Pages : public ModuleFixture {
protected:
    ~Pages() override { DestroyWindow(frame_); }

    // Opens the one page that the filter names, as a property frame does.
    void Open(IUnknown* filter) {
        CAUUID pages{};
        QueryAs<ISpecifyPropertyPages>(filter, IID_ISpecifyPropertyPages)->GetPages(&pages);
        const TaskMemory<GUID> classId(pages.pElems);
        ASSERT_EQ(pages.cElems, 1u);
        ASSERT_EQ(CreateComObject(*classId.Get(), IID_IPropertyPage, page_), S_OK);
        const RECT place{0, 0, 400, 400};
        EXPECT_EQ(page_->SetPageSite(site_.Get()), S_OK);
        EXPECT_EQ(page_->Activate(frame_, &place, FALSE), E_UNEXPECTED);
        EXPECT_EQ(page_->SetObjects(1, &filter), S_OK);
        ASSERT_EQ(page_->Activate(frame_, &place, FALSE), S_OK);
    }

    // Gives the encoder an input format without a graph.
    void OpenEncoder(int ratio, int frameTime = 333333, int height = 480) {
        const struct {
            wchar_t Header[12];
            int Fields[9];
        } state{{'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '1', ' '},
                {ratio, 0, 0, 0, 0, frameTime, 640, height, 24}};
        const auto stream = ComPtr<IStream>::Adopt(
            SHCreateMemStream(reinterpret_cast<const BYTE*>(&state), sizeof state));
        QueryAs<IPersistStream>(encoder_.Get(), IID_IPersistStream)->Load(stream.Get());
        Open(encoder_.Get());
    }

    HWND Dialog() const { return GetWindow(frame_, GW_CHILD); }
    LRESULT Send(Control control, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return SendDlgItemMessageA(Dialog(), control, message, wParam, lParam);
    }
    std::string Text(Control control) const {
        char text[200] = "";
        GetDlgItemTextA(Dialog(), control, text, sizeof text);
        return text;
    }
    void Choose(Control list, int index) {
        Send(list, CB_SETCURSEL, index);
        SendMessageA(Dialog(), WM_COMMAND, MAKEWPARAM(list, CBN_SELCHANGE), 0);
    }
    void Type(const char* text) { Send(kEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)); }
    void ExpectShown(int ratio, const std::string& preset) const {
        EXPECT_EQ(Text(kEdit), std::to_string(ratio));
        EXPECT_EQ(Send(kSlider, TBM_GETPOS), ratio);
        EXPECT_EQ(Text(kPreset), preset);
    }
    void ExpectInfo(const wchar_t* title, const wchar_t* helpFile, SIZE dialogUnits) const {
        PROPPAGEINFO info{};
        ASSERT_EQ(page_->GetPageInfo(&info), S_OK);
        EXPECT_STREQ(TaskMemory<wchar_t>(info.pszTitle).Get(), title);
        EXPECT_STREQ(TaskMemory<wchar_t>(info.pszHelpFile).Get(), helpFile);
        RECT pixels{0, 0, dialogUnits.cx, dialogUnits.cy};
        MapDialogRect(Dialog(), &pixels);
        EXPECT_EQ(std::pair(info.size.cx, info.size.cy), std::pair(pixels.right, pixels.bottom));
    }

    const HWND frame_ =
        CreateWindowA("static", "", 0, 0, 0, 500, 500, nullptr, nullptr, nullptr, 0);
    const ComPtr<Site> site_{new Site};
    const ComPtr<IZPMJ2KEncoder> encoder_ = NewEncoder();
    ComPtr<IPropertyPage> page_;
};

TEST_F(Pages, PresetsSliderAndEditStayInStep) {
    OpenEncoder(17);
    ExpectInfo(L"J2K Encoder Option", L"ZEPHMJ2KEncoder2.0.htm", {267, 225});
    ExpectShown(17, "Custom Quality");
    ASSERT_EQ(Send(kPreset, CB_GETCOUNT), 12);

    Choose(kPreset, 0);
    ExpectShown(1, "Lossless");
    for (int preset = 1; preset <= 10; ++preset) {
        Choose(kPreset, preset);
        EXPECT_EQ(Send(kPreset, CB_GETCURSEL), preset);
        EXPECT_TRUE(Text(kPreset).ends_with(Text(kEdit) + ":1)")) << Text(kPreset);
    }
    Choose(kPreset, 11);
    ExpectShown(180, "High compression, fast (180:1)");

    Send(kSlider, WM_KEYDOWN, VK_NEXT);
    ExpectShown(190, "Custom Quality");
    Type("18");
    ExpectShown(18, "Perfect Quality Option 1 (18:1)");
    Type("300");
    ExpectShown(250, "Custom Quality");
    Type("");
    ExpectShown(1, "Lossless");
    for (const char key : {'x', '2', '3', '4'}) Send(kEdit, WM_CHAR, key);
    EXPECT_EQ(Text(kEdit), "231");
}

// Wine draws dialogs with other fonts when its own are not installed, and then they do not.
TEST_F(Pages, EveryLabelFitsItsControl) {
    OpenEncoder(55);
    int labels = 0;
    for (HWND control = GetWindow(Dialog(), GW_CHILD); control;
         control = GetWindow(control, GW_HWNDNEXT)) {
        const std::optional<std::string> why = WhyLabelIsCut(control);
        EXPECT_EQ(why.value_or(""), "");
        labels += why.has_value();
    }
    EXPECT_GE(labels, 4);
}

TEST_F(Pages, EstimateFollowsUnitAndRatio) {
    OpenEncoder(55, 333333, -480);
    EXPECT_EQ(Text(kUnit) + Text(kEstimate), "KByte / secEstimated BitRate:  490.91");
    Choose(kUnit, 1);
    EXPECT_EQ(Text(kUnit) + Text(kEstimate), "MByte / secEstimated BitRate:  0.4794");
    Choose(kUnit, 2);
    Type("110");
    EXPECT_EQ(Text(kUnit) + Text(kEstimate), "Kbit  / secEstimated BitRate:  1963.6");

    page_->Deactivate();
    OpenEncoder(55, 0);
    EXPECT_EQ(Text(kEstimate), "Estimated BitRate:  N/A ");
}

TEST_F(Pages, ChangesReachTheFilterOnApplyEvenFromAPageThatWasLeft) {
    OpenEncoder(55);
    EXPECT_EQ(page_->IsPageDirty(), S_FALSE);
    EXPECT_EQ(site_->Status, 0u);

    Send(kSlider, WM_KEYDOWN, VK_RIGHT);
    EXPECT_EQ(page_->IsPageDirty(), S_OK);
    EXPECT_EQ(site_->Status, DWORD{PROPPAGESTATUS_DIRTY});
    EXPECT_EQ(RatioOf(encoder_), 55u);
    EXPECT_EQ(page_->Apply(), S_OK);
    EXPECT_EQ(RatioOf(encoder_), 56u);
    EXPECT_EQ(page_->IsPageDirty(), S_FALSE);

    Type("99");
    EXPECT_EQ(page_->Deactivate(), S_OK);
    EXPECT_EQ(page_->Apply(), S_OK);
    EXPECT_EQ(RatioOf(encoder_), 99u);

    EXPECT_EQ(page_->SetObjects(0, nullptr), S_OK);
    IUnknown* notAnEncoder = site_->GetOwner();
    EXPECT_EQ(page_->SetObjects(1, &notAnEncoder), E_NOINTERFACE);
    EXPECT_EQ(page_->Apply(), E_UNEXPECTED);
}

TEST_F(Pages, DecoderPageOffersHelpOnItsFilter) {
    ComPtr<IUnknown> decoder;
    ASSERT_EQ(CreateComObject(CLSID_ZPMJ2KDecoder, IID_IUnknown, decoder), S_OK);
    Open(decoder.Get());
    ExpectInfo(L"J2K Decoder Option", L"ZEPHMJ2KDecoder2.0.htm", {306, 118});

    // No site is built in, so a browser makes no difference.
    const PrivateRegistry machine(HKEY_LOCAL_MACHINE);
    Desktop desktop(GetModuleHandleA("QVMJ2K.dll"), true);
    SendMessageA(frame_, WM_HELP, 0, 0);
    EXPECT_EQ(desktop.Shown(), Texts{"box ZEPH MJ2K Decoder (2.0): Can't find help file."});

    SHSetValueA(HKEY_LOCAL_MACHINE, R"(SOFTWARE\Zeph Imaging, Inc.\DShow\Help)", "Path", REG_SZ,
                "Q:", 3);
    EXPECT_EQ(page_->Help(nullptr), S_OK);
    SendMessageA(Dialog(), WM_HELP, 0, 0);
    const Texts shown = desktop.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], shown[1]);
    EXPECT_NE(shown[0].find("Filters\\ZEPHMJ2KDecoder2.0_UI.htm"), std::string::npos);

    IUnknown* namedFilter = site_->GetOwner();
    EXPECT_EQ(page_->SetObjects(1, &namedFilter), S_OK);
    page_->Help(nullptr);
    EXPECT_TRUE(desktop.Shown().at(0).starts_with("box " + std::string(259, 'n') + ": "));

    EXPECT_EQ(page_->Deactivate(), S_OK);
    SendMessageA(frame_, WM_HELP, 0, 0);
    EXPECT_EQ(desktop.Shown(), Texts());
}

}  // namespace
