// IDispatch for a dual interface, over the type library that the module carries.
//
// The class that inherits this one supplies IUnknown. Any thread may call.
#pragma once

#include <oleauto.h>

#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"
#include "src/multimedia/dshowflt/baseclasses/com/crit_sec.h"
#include "src/multimedia/dshowflt/baseclasses/server/module_instance.h"

template <class Interface, const IID* kInterfaceId>
class CFilterDispatchImpl : public Interface {
public:
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }

    STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        // The one description that GetTypeInfoCount reports has index 0. This failure and a failed
        // load leave *info null, so the caller has nothing to release.
        if (index != 0) return TYPE_E_ELEMENTNOTFOUND;
        RETURN_IF_FAILED(LoadTypeInfo());
        return ShareInterface(typeInfo_.Get(), info);
    }

    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        RETURN_IF_FAILED(LoadTypeInfo());
        return typeInfo_->GetIDsOfNames(names, count, ids);
    }

    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* parameters,
                        VARIANT* result, EXCEPINFO* exception, UINT* badArgument) override {
        if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        RETURN_IF_FAILED(LoadTypeInfo());
        // The description unpacks the arguments and calls through the vtable of the pointer it is
        // given, so this must be the dual interface itself and not the address of another base.
        return typeInfo_->Invoke(static_cast<Interface*>(this), id, flags, parameters, result,
                                 exception, badArgument);
    }

protected:
    // Not virtual, and so protected: nothing outside can delete the object through this base.
    ~CFilterDispatchImpl() = default;

private:
    // Once this has succeeded, typeInfo_ never changes again.
    HRESULT LoadTypeInfo() {
        // Keeps two first calls from both filling typeInfo_. The callers read it after the lock is
        // gone, which works only while nobody resets it. If the library does not load, it stays
        // null and the next call tries again.
        const CAutoLock lock(typeInfoLock_);
        if (typeInfo_) return S_OK;
        wchar_t path[MAX_PATH];
        RETURN_IF_FAILED(GetModulePath(g_hInst, path));
        ComPtr<ITypeLib> library;
        RETURN_IF_FAILED(LoadTypeLib(path, library.Put()));
        return library->GetTypeInfoOfGuid(*kInterfaceId, typeInfo_.Put());
    }

    CCritSec typeInfoLock_;
    ComPtr<ITypeInfo> typeInfo_;
};
