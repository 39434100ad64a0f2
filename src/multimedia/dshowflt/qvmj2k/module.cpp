// The outside of QVMJ2K.dll: its four classes, what it registers, and the functions it exports.
#include <iterator>

#include "src/multimedia/dshowflt/baseclasses/media/video_format.h"
#include "src/multimedia/dshowflt/baseclasses/server/class_factory.h"
#include "src/multimedia/dshowflt/baseclasses/server/filter_setup.h"
#include "src/multimedia/dshowflt/baseclasses/server/module_instance.h"
#include "src/multimedia/dshowflt/common/registration/categories.h"
#include "src/multimedia/dshowflt/common/registration/module_guards.h"
#include "src/multimedia/dshowflt/common/registration/type_library.h"
#include "src/multimedia/dshowflt/common/system/registry.h"
#include "src/multimedia/dshowflt/common/trace/trace.h"
#include "src/multimedia/dshowflt/qvmj2k/dec_j2k.h"
#include "src/multimedia/dshowflt/qvmj2k/enc_j2k.h"
#include "src/multimedia/dshowflt/qvmj2k/pages/decoder_page.h"
#include "src/multimedia/dshowflt/qvmj2k/pages/encoder_page.h"
#include "src/multimedia/dshowflt/qvmj2k/qvmj2k.h"

namespace {

constexpr AMOVIESETUP_MEDIATYPE kEncoderInputs[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB8},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_ZGRY},
};
constexpr AMOVIESETUP_MEDIATYPE kEncoderOutputs[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_ZJ2K},
};
constexpr AMOVIESETUP_PIN kEncoderPins[] = {
    SetupPin(L"Input", PINDIR_INPUT, kEncoderInputs),
    SetupPin(L"Output", PINDIR_OUTPUT, kEncoderOutputs),
};
// No graph is to be given a compressor that nobody asked for.
constexpr AMOVIESETUP_FILTER kEncoderSetup{&CLSID_ZPMJ2KEncoder, kEncoderName, MERIT_DO_NOT_USE,
                                           kEncoderPins};

constexpr AMOVIESETUP_MEDIATYPE kDecoderInputs[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_ZJ2K},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_MJP2_ISO},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_MJ2C},
};
constexpr AMOVIESETUP_MEDIATYPE kDecoderOutputs[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB8},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_ZGRY},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32},
};
constexpr AMOVIESETUP_PIN kDecoderPins[] = {
    SetupPin(L"Input", PINDIR_INPUT, kDecoderInputs),
    SetupPin(L"Output", PINDIR_OUTPUT, kDecoderOutputs),
};
constexpr AMOVIESETUP_FILTER kDecoderSetup{&CLSID_ZPMJ2KDecoder, kDecoderName, MERIT_NORMAL + 1,
                                           kDecoderPins};

}  // namespace

constinit const CFactoryTemplate g_Templates[] = {
    {kEncoderName, &CLSID_ZPMJ2KEncoder, CZEPH_J2K_ENCODER::CreateInstance, &kEncoderSetup},
    {kDecoderName, &CLSID_ZPMJ2KDecoder, CZEPH_J2K_DECODER::CreateInstance, &kDecoderSetup},
    {L"ZEPH J2K Encoder (2.0) Control ", &CLSID_ZPMJ2KEncoderPage,
     J2K_ENCODER_Properties::CreateInstance},
    {L"ZEPH J2K Decoder (2.0) Control ", &CLSID_ZPMJ2KDecoderPage,
     J2K_Decoder_Properties::CreateInstance},
};
constinit const int g_cTemplates = std::size(g_Templates);

// The C++ runtime that is linked in sets 73 KB aside for exceptions, and frees them only on
// request.
namespace __gnu_cxx {
void __freeres();
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved) {
    const bool processLivesOn = reason == DLL_PROCESS_DETACH && !reserved;
    if (processLivesOn) __gnu_cxx::__freeres();
    return DllEntryPoint(instance, reason, reserved);
}

STDAPI DllGetClassObject(REFCLSID classId, REFIID iid, void** out) {
    return CClassFactory::GetClassObject(classId, iid, out);
}

STDAPI DllCanUnloadNow() {
    const HRESULT hr = CClassFactory::CanUnloadNow();
    if (hr == S_OK) ReleaseModuleTraceLink();
    return hr;
}

STDAPI DllRegisterServer() {
    if (!ShouldRegisterModule(g_hInst, CLSID_ZPMJ2KEncoder)) return S_OK;
    RETURN_IF_FAILED(AMovieDllRegisterServer2(TRUE));
    RETURN_IF_FAILED(RegisterInCompressorCategory(&kEncoderSetup));
    return RegisterModuleTypeLibrary(g_hInst, TRUE);
}

STDAPI DllUnregisterServer() {
    if (!ShouldUnregisterModule(g_hInst, CLSID_ZPMJ2KEncoder) || !CanUnregisterModule()) {
        return S_OK;
    }
    RETURN_IF_FAILED(AMovieDllRegisterServer2(FALSE));
    UnregisterModuleTypeLibrary(LIBID_ZPMJ2KEncoderLib);
    DeleteRegistryTree(HKEY_CURRENT_USER, kSettingsKey);
    return UnregisterFromCompressorCategory(&kEncoderSetup);
}
