// The table of a module's COM classes and the class factory that serves it. Any thread may call.
#pragma once

#include <objbase.h>

#include <exception>
#include <span>
#include <utility>

#include "src/multimedia/dshowflt/baseclasses/com/unknown.h"

struct AMOVIESETUP_FILTER;

struct CFactoryTemplate {
    const wchar_t* Name;
    const CLSID* ClassId;
    // Returns an object without references, or null with the reason in `hr`.
    CUnknown* (*Create)(IUnknown* outer, HRESULT* hr);
    const AMOVIESETUP_FILTER* Setup = nullptr;  // Null for a class that is no filter.
    // Optional. Called when the module is loaded and again when it is unloaded.
    void (*Initialise)(BOOL loading, const CLSID* classId) = nullptr;
};

// Each module defines these.
extern const CFactoryTemplate g_Templates[];
extern const int g_cTemplates;

inline std::span<const CFactoryTemplate> FactoryTemplates() {
    return {g_Templates, g_Templates + g_cTemplates};
}

// The body of a creation function: constructs an `Object`, and lets no exception reach COM.
template <class Object, class... Arguments>
CUnknown* CreateNew(HRESULT* hr, Arguments&&... arguments) {
    try {
        return new Object(std::forward<Arguments>(arguments)...);
    } catch (const std::exception&) {
        if (hr) *hr = E_OUTOFMEMORY;
        return nullptr;
    }
}

// For the module's DllMain to call.
BOOL WINAPI DllEntryPoint(HINSTANCE instance, DWORD reason, void* reserved);

class CClassFactory final : public CUnknown, public IClassFactory {
public:
    // The answers to DllGetClassObject and DllCanUnloadNow.
    static HRESULT GetClassObject(REFCLSID classId, REFIID iid, void** out);
    static HRESULT CanUnloadNow();

    explicit CClassFactory(const CFactoryTemplate& entry) : template_(entry) {}

    DELEGATE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
    STDMETHODIMP LockServer(BOOL lock) override;

private:
    const CFactoryTemplate& template_;
};
