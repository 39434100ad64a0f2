// What the decoder and the encoder share above their streaming: one property page, the guard round
// their codec calls, recycled memory for those, and whether a new input type was offered.
#pragma once

#include <ocidl.h>

#include <atomic>
#include <optional>

#include "src/multimedia/dshowflt/common/parallel/parallel_transform_filter.h"
#include "src/multimedia/dshowflt/qvmj2k/block_recycling.h"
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

    HRESULT StartStreaming() override {
        recycling_.emplace();
        return CParallelTransformFilter<Filter, Base>::StartStreaming();
    }

    HRESULT StopStreaming() override {
        const HRESULT hr = CParallelTransformFilter<Filter, Base>::StopStreaming();
        recycling_.reset();
        return hr;
    }

protected:
    // An input type has been examined while the output was connected.
    std::atomic<bool> InputRetyped = false;
    const FaultGuard guard_;

private:
    const CLSID pageClass_;
    std::optional<BlockRecycling> recycling_;
};
