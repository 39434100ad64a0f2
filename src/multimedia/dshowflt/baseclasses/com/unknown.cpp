/*
 * Implements reference counting and interface lookup for COM objects, and counts the living ones.
 * Calls on the object's own IUnknown arrive through Identity and go to the NonDelegating methods.
 */
#include "src/multimedia/dshowflt/baseclasses/com/unknown.h"

namespace {

std::atomic<long> objectsActive = 0;

}  // namespace

CUnknown::CUnknown(IUnknown* outer) : owner_(outer ? outer : &identity_) {
    ++objectsActive;
}

CUnknown::~CUnknown() {
    --objectsActive;
}

long CUnknown::ObjectsActive() {
    return objectsActive;
}

HRESULT CUnknown::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    // Hands out the object's own identity, not the owner, so an aggregating object can control its
    // lifetime.
    if (iid == IID_IUnknown) return GetInterface<IUnknown>(&identity_, out);
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CUnknown::NonDelegatingAddRef() {
    return ++references_;
}

ULONG CUnknown::NonDelegatingRelease() {
    // A local copy, because the member is gone after the delete.
    const ULONG left = --references_;
    if (left == 0) {
        // A destructor may take and release a reference, which must not delete the object again.
        references_ = 1;
        OnFinalRelease();
        delete this;
    }
    return left;
}

STDMETHODIMP CUnknown::Identity::QueryInterface(REFIID iid, void** out) {
    return object_.NonDelegatingQueryInterface(iid, out);
}
