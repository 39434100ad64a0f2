/*
 * Negotiates and records the connection of a pin. The output pin leads: Connect picks candidate
 * types, and AttemptConnection checks each one locally, offers it to the peer through
 * ReceiveConnection and then completes its own side. The input pin runs the same steps without the
 * offer. Any failure ends in ForgetPeer, so the next candidate starts from an unconnected pin.
 */
#include "src/multimedia/dshowflt/baseclasses/base_pin.h"

#include <cstring>
#include <cwchar>

#include "src/multimedia/dshowflt/baseclasses/enumerators.h"

namespace {

// These say no more than "not this type"; any other failure is worth passing on to the caller.
bool IsPlainRefusal(HRESULT hr) {
    // Success codes count too, because CheckMediaType may refuse with S_FALSE.
    return SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG || hr == VFW_E_TYPE_NOT_ACCEPTED;
}

}  // namespace

HRESULT CBasePin::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (iid == IID_IPin) return GetInterface<IPin>(this, out);
    if (iid == IID_IQualityControl) return GetInterface<IQualityControl>(this, out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

STDMETHODIMP CBasePin::Connect(IPin* receiver, const AM_MEDIA_TYPE* type) {
    if (!receiver) return E_POINTER;
    if (direction_ != PINDIR_OUTPUT) return VFW_E_INVALID_DIRECTION;
    CAutoLock lock(filter_.FilterLock());
    RETURN_IF_FAILED(CheckUnconnected());
    CMediaType wanted;
    if (type) RETURN_IF_FAILED(wanted.Set(*type));
    if (!wanted.IsPartiallySpecified()) return AttemptConnection(receiver, wanted);

    // The receiver's own proposals go first, then those of this pin; both lists are filtered by
    // the partial type.
    const HRESULT theirs = TryPreferredTypes(receiver, receiver, wanted);
    if (SUCCEEDED(theirs)) return theirs;
    const HRESULT ours = TryPreferredTypes(receiver, this, wanted);
    // If this pin's list gave no specific reason, the receiver's result may. With E_OUTOFMEMORY
    // from theirs and VFW_E_NO_ACCEPTABLE_TYPES from ours, the caller gets E_OUTOFMEMORY.
    return ours == VFW_E_NO_ACCEPTABLE_TYPES ? theirs : ours;
}

STDMETHODIMP CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
    if (!connector || !type) return E_POINTER;
    if (direction_ != PINDIR_INPUT) return VFW_E_INVALID_DIRECTION;
    CAutoLock lock(filter_.FilterLock());
    RETURN_IF_FAILED(CheckUnconnected());
    return AttemptConnection(connector, *type);
}

HRESULT CBasePin::CheckUnconnected() const {
    if (IsConnected()) return VFW_E_ALREADY_CONNECTED;
    return filter_.IsStopped() ? S_OK : VFW_E_NOT_STOPPED;
}

HRESULT CBasePin::TryPreferredTypes(IPin* receiver, IPin* proposer, const CMediaType& partial) {
    HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
    ComPtr<IEnumMediaTypes> types;
    if (FAILED(proposer->EnumMediaTypes(types.Put())) || !types) return failure;
    ULONG fetched = 0;
    for (UniqueMediaType next; types->Next(1, next.Put(), &fetched) == S_OK && next;) {
        const CMediaType type(*next.Get());
        if (!type.MatchesPartial(partial)) continue;
        const HRESULT hr = AttemptConnection(receiver, type);
        if (SUCCEEDED(hr)) return hr;
        // Keeps the first telling failure: after VFW_E_TYPE_NOT_ACCEPTED, E_OUTOFMEMORY and
        // E_ACCESSDENIED, the result is E_OUTOFMEMORY.
        if (failure == VFW_E_NO_ACCEPTABLE_TYPES && !IsPlainRefusal(hr)) failure = hr;
    }
    return failure;
}

HRESULT CBasePin::AttemptConnection(IPin* peer, const CMediaType& type) {
    const bool leading = direction_ == PINDIR_OUTPUT;
    HRESULT hr = AcceptPeer(peer, type);
    if (SUCCEEDED(hr) && leading) hr = peer->ReceiveConnection(this, &type);
    if (SUCCEEDED(hr)) {
        hr = CompleteConnect(peer);
        // The peer accepted in ReceiveConnection and holds its side as connected, so it must be
        // told to let go.
        if (FAILED(hr) && leading) peer->Disconnect();
    }
    // Also reached when CheckConnect refused, so BreakConnect must cope with steps that never ran.
    if (FAILED(hr)) ForgetPeer();
    return hr;
}

HRESULT CBasePin::AcceptPeer(IPin* peer, const CMediaType& type) {
    RETURN_IF_FAILED(CheckConnect(peer));
    if (const HRESULT hr = CheckMediaType(type); hr != S_OK) {
        // S_FALSE must become a failure here, or the caller would take the refusal for success.
        return IsPlainRefusal(hr) ? VFW_E_TYPE_NOT_ACCEPTED : hr;
    }
    // The peer is stored first, so an override of SetMediaType can already reach it through
    // GetConnected.
    peer_.Set(ComPtr(peer));
    return SetMediaType(type);
}

HRESULT CBasePin::CheckConnect(IPin* peer) {
    // Starts as this pin's own direction, so a peer that succeeds without writing one is refused.
    PIN_DIRECTION direction = direction_;
    RETURN_IF_FAILED(peer->QueryDirection(&direction));
    return direction == direction_ ? VFW_E_INVALID_DIRECTION : S_OK;
}

void CBasePin::ForgetPeer() {
    // Comes first, while the peer and the type can still be read.
    BreakConnect();
    peer_.Set(nullptr);
    type_.Set({});
}

STDMETHODIMP CBasePin::Disconnect() {
    CAutoLock lock(filter_.FilterLock());
    if (!filter_.IsStopped()) return VFW_E_NOT_STOPPED;
    if (!IsConnected()) return S_FALSE;
    // Only this end is cleared; the peer needs a Disconnect of its own.
    ForgetPeer();
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectedTo(IPin** pin) {
    if (!pin) return E_POINTER;
    *pin = GetConnected().Detach();
    return *pin ? S_OK : VFW_E_NOT_CONNECTED;
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
    const CMediaType current = CurrentMediaType();
    RETURN_IF_FAILED(CopyMediaType(type, &current));
    return IsConnected() ? S_OK : VFW_E_NOT_CONNECTED;
}

HRESULT CBasePin::SetCurrentMediaType(const AM_MEDIA_TYPE& type) {
    CMediaType copy;
    // A failed copy returns before Set, so the previous type stays in force.
    RETURN_IF_FAILED(copy.Set(type));
    type_.Set(std::move(copy));
    return S_OK;
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* info) {
    if (!info) return E_POINTER;
    info->dir = direction_;
    lstrcpynW(info->achName, Name(), MAX_PIN_NAME);
    return ShareInterface<IBaseFilter>(&filter_, &info->pFilter);
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION* direction) {
    if (!direction) return E_POINTER;
    *direction = direction_;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryId(LPWSTR* id) {
    if (!id) return E_POINTER;
    // Counts bytes with the terminator: "Out" takes (3 + 1) * 2 = 8. The caller frees the block
    // with CoTaskMemFree.
    const std::size_t size = (std::wcslen(Id()) + 1) * sizeof(wchar_t);
    *id = static_cast<LPWSTR>(CoTaskMemAlloc(size));
    if (!*id) return E_OUTOFMEMORY;
    std::memcpy(*id, Id(), size);
    return S_OK;
}

bool CBasePin::AnswersTo(LPCWSTR id) const {
    return std::wcscmp(id, Id()) == 0 || std::wcscmp(id, Name()) == 0;
}

STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* type) {
    if (!type) return E_POINTER;
    // Failures are reported as S_FALSE as well.
    return CheckMediaType(*type) == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** types) {
    return CreateMediaTypeEnumerator(*this, types);
}

STDMETHODIMP CBasePin::SetSink(IQualityControl* sink) {
    qualitySink_ = sink;
    return S_OK;
}
