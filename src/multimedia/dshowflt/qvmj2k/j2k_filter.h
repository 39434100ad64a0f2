// What the decoder and the encoder share above their streaming: one property page, the guard round
// their codec calls, and the memory of having been offered a new input type.
#pragma once

#include <ocidl.h>

#include <atomic>

#include "src/multimedia/dshowflt/common/parallel/parallel_transform_filter.h"
#include "src/multimedia/dshowflt/qvmj2k/fault_guard.h"

template <class Filter, class Base>
class J2kFilter : public CParallelTransformFilter<Filter, Base>, public ISpecifyPropertyPages {
public:
    J2kFilter(IUnknown* outer, REFCLSID filterClass, REFCLSID pageClass)
        : CParallelTransformFilter<Filter, Base>(outer, filterClass), pageClass_(pageClass) {}

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
        if (iid == IID_ISpecifyPropertyPages) return GetInterface<ISpecifyPropertyPages>(this, out);
        return Base::NonDelegatingQueryInterface(iid, out);
    }

    STDMETHODIMP GetPages(CAUUID* pages) override {
        if (!pages) return E_POINTER;
        *pages = {1, static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)))};
        if (!pages->pElems) return E_OUTOFMEMORY;
        *pages->pElems = pageClass_;
        return S_OK;
    }

protected:
    // An input type has been examined while the output was connected.
    std::atomic<bool> InputRetyped = false;
    const FaultGuard guard_;

private:
    const CLSID pageClass_;
};
