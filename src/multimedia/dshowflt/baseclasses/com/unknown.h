// The root of every COM object of a module: reference counting, aggregation, and the count of
// living objects that keeps the module loaded. Any thread may call.
//
// A new object has no references; it deletes itself when the count next returns to zero.
#pragma once

#include <objbase.h>

#include <atomic>

// Gives every interface that a class inherits the IUnknown of its controlling object.
#define DELEGATE_IUNKNOWN                                          \
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override { \
        return GetOwner()->QueryInterface(iid, out);               \
    }                                                              \
    STDMETHODIMP_(ULONG) AddRef() override {                       \
        return GetOwner()->AddRef();                               \
    }                                                              \
    STDMETHODIMP_(ULONG) Release() override {                      \
        return GetOwner()->Release();                              \
    }

class CUnknown {
public:
    // `outer` is the object that aggregates this one, or null. No reference is taken on it.
    explicit CUnknown(IUnknown* outer = nullptr);
    CUnknown(const CUnknown&) = delete;
    CUnknown& operator=(const CUnknown&) = delete;

    // An override answers its own interfaces with GetInterface and passes the rest to its base.
    virtual HRESULT NonDelegatingQueryInterface(REFIID iid, void** out);
    virtual ULONG NonDelegatingAddRef();
    virtual ULONG NonDelegatingRelease();
    virtual ~CUnknown();

    // The controlling object: the outer one, or else this object's own IUnknown.
    IUnknown* GetOwner() const { return owner_; }

    // How many objects of this module are alive.
    static long ObjectsActive();

protected:
    // Runs when the last reference has gone, before the object is deleted: the last moment at
    // which the whole object still exists, for an object with threads of its own to end them.
    virtual void OnFinalRelease() {}

private:
    // The object's own IUnknown, which is what an outer object holds.
    class Identity final : public IUnknown {
    public:
        explicit Identity(CUnknown& object) : object_(object) {}
        STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
        STDMETHODIMP_(ULONG) AddRef() override { return object_.NonDelegatingAddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return object_.NonDelegatingRelease(); }

    private:
        CUnknown& object_;
    };

    Identity identity_{*this};
    IUnknown* const owner_;
    std::atomic<ULONG> references_ = 0;
};

// Answers a query with the `Interface` part of `object`: GetInterface<IPin>(this, out).
template <class Interface>
HRESULT GetInterface(Interface* object, void** out) {
    if (!out) return E_POINTER;
    object->AddRef();
    *out = object;
    return S_OK;
}
