// What a filter tells the filter mapper of itself, and the registration of a module's classes.
#pragma once

#include <dshow.h>

#include <span>

using AMOVIESETUP_MEDIATYPE = REGPINTYPES;
using AMOVIESETUP_PIN = REGFILTERPINS;

struct AMOVIESETUP_FILTER {
    const CLSID* ClassId;
    const wchar_t* Name;
    DWORD Merit;
    std::span<const AMOVIESETUP_PIN> Pins;
};

// A pin of which there is exactly one, that is not rendered and that is tied to no other pin.
constexpr AMOVIESETUP_PIN SetupPin(const wchar_t* name, PIN_DIRECTION direction,
                                   std::span<const AMOVIESETUP_MEDIATYPE> types) {
    return {.strName = const_cast<wchar_t*>(name),
            .bRendered = FALSE,
            .bOutput = direction == PINDIR_OUTPUT,
            .bZero = FALSE,
            .bMany = FALSE,
            .clsConnectsToFilter = &CLSID_NULL,
            .strConnectsToPin = nullptr,
            .nMediaTypes = static_cast<UINT>(types.size()),
            .lpMediaType = types.data()};
}

// Keeps COM initialised on this thread. A thread that is in a single-threaded apartment stays
// there.
class ComScope {
public:
    ComScope() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    ~ComScope() {
        if (initialised_) CoUninitialize();
    }

private:
    const bool initialised_;
};

// A null category is that of ordinary filters, and a null instance name the filter's class.
HRESULT RegisterWithMapper(IFilterMapper2& mapper, const AMOVIESETUP_FILTER& filter,
                           const CLSID* category, const wchar_t* instance,
                           IMoniker** moniker = nullptr);

// Removing what was never registered is no failure.
inline HRESULT IgnoreNotFound(HRESULT hr) {
    return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ? S_OK : hr;
}

// Registers or unregisters every class of the factory table with COM, and its filters with the
// filter mapper. The thread need not have initialised COM.
HRESULT AMovieDllRegisterServer2(BOOL registering);
