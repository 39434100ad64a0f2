#include "src/multimedia/dshowflt/qvmj2k/pages/decoder_page.h"

#include "src/multimedia/dshowflt/baseclasses/server/class_factory.h"
#include "src/multimedia/dshowflt/qvmj2k/qvmj2k.h"
#include "src/multimedia/dshowflt/qvmj2k/resource.h"

CUnknown* J2K_Decoder_Properties::CreateInstance(IUnknown* outer, HRESULT* hr) {
    return CreateNew<J2K_Decoder_Properties>(hr, outer);
}

J2K_Decoder_Properties::J2K_Decoder_Properties(IUnknown* outer)
    : FilterPage(outer, IDD_DECODER_PAGE, IDS_DECODER_TITLE, kDecoderName) {}

INT_PTR J2K_Decoder_Properties::OnReceiveMessage(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
    if (message != WM_COMMAND) return FilterPage::OnReceiveMessage(window, message, wParam, lParam);
    if (Active()) SetDirty();
    return TRUE;
}
