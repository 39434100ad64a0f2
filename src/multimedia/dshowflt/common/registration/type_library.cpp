#include "src/multimedia/dshowflt/common/registration/type_library.h"

#include <oleauto.h>

#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"
#include "src/multimedia/dshowflt/baseclasses/server/module_instance.h"
#include "src/multimedia/dshowflt/common/system/text.h"
#include "src/multimedia/dshowflt/common/trace/trace.h"

HRESULT WINAPI Z_RegisterTypeLibrary(const wchar_t* path, BOOL showMessages) {
    if (!path) return E_POINTER;
    char narrowPath[MAX_PATH];
    NarrowText(narrowPath, path);

    char message[MAX_PATH];
    ComPtr<ITypeLib> library;
    HRESULT hr = LoadTypeLib(path, library.Put());
    if (FAILED(hr)) {
        Trace("\nZ_RegisterTypeLibrary: LoadTypeLib failed 0x%08x", unsigned(hr));
        FormatText(message, "Failed %s to register type library: %s", GetHResultNameIfTracing(hr),
                   narrowPath);
    } else if (hr = RegisterTypeLib(library.Get(), const_cast<wchar_t*>(path), nullptr);
               FAILED(hr)) {
        Trace("\nZ_RegisterTypeLibrary: RegisterTypeLib failed 0x%08x", unsigned(hr));
        FormatText(message, "Failed to register type library: %s", narrowPath);
    }
    if (FAILED(hr) && showMessages) MessageBoxA(nullptr, message, "Error", MB_OK);
    return hr;
}

HRESULT WINAPI RegisterModuleTypeLibrary(HMODULE module, BOOL showMessages) {
    wchar_t path[MAX_PATH];
    RETURN_IF_FAILED(GetModulePath(module, path));
    return Z_RegisterTypeLibrary(path, showMessages);
}

HRESULT UnregisterModuleTypeLibrary(REFGUID libraryId) {
    constexpr SYSKIND kSystem = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;
    return UnRegisterTypeLib(libraryId, 1, 0, LOCALE_NEUTRAL, kSystem);
}
