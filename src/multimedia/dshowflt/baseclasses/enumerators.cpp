#include "src/multimedia/dshowflt/baseclasses/enumerators.h"

#include <new>

#include "src/multimedia/dshowflt/baseclasses/base_filter.h"
#include "src/multimedia/dshowflt/baseclasses/base_pin.h"

namespace {

// A list's Fetch gives the caller the item at a position, or null beyond the last.
struct PinList {
    using Interface = IEnumPins;
    using Item = IPin;
    static REFIID Iid() { return IID_IEnumPins; }
    static void Free(IPin* pin) { pin->Release(); }
    IPin* Fetch(int position) const { return ComPtr<IPin>(Filter->GetPin(position)).Detach(); }

    ComPtr<CBaseFilter> Filter;
};

struct MediaTypeList {
    using Interface = IEnumMediaTypes;
    using Item = AM_MEDIA_TYPE;
    static REFIID Iid() { return IID_IEnumMediaTypes; }
    static void Free(AM_MEDIA_TYPE* type) { DeleteMediaType(type); }
    AM_MEDIA_TYPE* Fetch(int position) const {
        CMediaType type;
        return Pin->GetMediaType(position, type) == S_OK ? CreateMediaType(&type) : nullptr;
    }

    ComPtr<CBasePin> Pin;
};

template <class List>
class Enumerator final : public CUnknown, public List::Interface {
public:
    using Interface = typename List::Interface;
    using Item = typename List::Item;

    static HRESULT Create(const List& list, int position, Interface** out) {
        if (!out) return E_POINTER;
        ShareInterface<Interface>(new (std::nothrow) Enumerator(list, position), out);
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    DELEGATE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
        if (iid == List::Iid()) return GetInterface<Interface>(this, out);
        return CUnknown::NonDelegatingQueryInterface(iid, out);
    }

    STDMETHODIMP Next(ULONG count, Item** items, ULONG* fetched) override {
        if (!items) return E_POINTER;
        if (!fetched && count > 1) return E_INVALIDARG;
        ULONG done = 0;
        for (; done < count && (items[done] = list_.Fetch(position_)); ++done) ++position_;
        if (fetched) *fetched = done;
        return done == count ? S_OK : S_FALSE;
    }

    STDMETHODIMP Skip(ULONG count) override {
        for (Item* item = nullptr; count > 0; --count) {
            if (Next(1, &item, nullptr) != S_OK) return S_FALSE;
            List::Free(item);
        }
        return S_OK;
    }

    STDMETHODIMP Reset() override {
        position_ = 0;
        return S_OK;
    }

    STDMETHODIMP Clone(Interface** out) override { return Create(list_, position_, out); }

private:
    Enumerator(const List& list, int position) : list_(list), position_(position) {}

    List list_;
    int position_;
};

}  // namespace

HRESULT CreatePinEnumerator(CBaseFilter& filter, IEnumPins** out) {
    return Enumerator<PinList>::Create({ComPtr(&filter)}, 0, out);
}

HRESULT CreateMediaTypeEnumerator(CBasePin& pin, IEnumMediaTypes** out) {
    return Enumerator<MediaTypeList>::Create({ComPtr(&pin)}, 0, out);
}
