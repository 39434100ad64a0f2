#include "src/multimedia/dshowflt/baseclasses/server/class_factory.h"

#include <atomic>

#include "src/multimedia/dshowflt/baseclasses/server/module_instance.h"

namespace {

std::atomic<long> serverLocks = 0;

// Gives the caller the first reference to a new object, or destroys the object. `created` is the
// result of its creation.
HRESULT HandOver(CUnknown* object, HRESULT created, REFIID iid, void** out) {
    if (!object) return FAILED(created) ? created : E_OUTOFMEMORY;
    object->NonDelegatingAddRef();
    const HRESULT hr = FAILED(created) ? created : object->NonDelegatingQueryInterface(iid, out);
    object->NonDelegatingRelease();
    return hr;
}

}  // namespace

BOOL WINAPI DllEntryPoint(HINSTANCE instance, DWORD reason, void*) {
    // Thread notifications stay on: the runtime that is linked in frees thread-local data by them.
    if (reason != DLL_PROCESS_ATTACH && reason != DLL_PROCESS_DETACH) return TRUE;
    g_hInst = instance;
    for (const CFactoryTemplate& entry : FactoryTemplates()) {
        if (entry.Initialise) entry.Initialise(reason == DLL_PROCESS_ATTACH, entry.ClassId);
    }
    return TRUE;
}

HRESULT CClassFactory::GetClassObject(REFCLSID classId, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    for (const CFactoryTemplate& entry : FactoryTemplates()) {
        if (*entry.ClassId == classId) {
            return HandOver(CreateNew<CClassFactory>(nullptr, entry), S_OK, iid, out);
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CClassFactory::CanUnloadNow() {
    return ObjectsActive() == 0 && serverLocks <= 0 ? S_OK : S_FALSE;
}

HRESULT CClassFactory::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (iid == IID_IClassFactory) return GetInterface<IClassFactory>(this, out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

STDMETHODIMP CClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // An outer object can control the life of the inner one only through that object's IUnknown.
    if (outer && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    HRESULT created = S_OK;
    CUnknown* object = template_.Create(outer, &created);
    return HandOver(object, created, iid, out);
}

STDMETHODIMP CClassFactory::LockServer(BOOL lock) {
    serverLocks += lock ? 1 : -1;
    return S_OK;
}
