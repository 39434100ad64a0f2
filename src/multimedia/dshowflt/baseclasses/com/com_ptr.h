// An owner for one reference to a COM interface, and the early return of a failing HRESULT.
#pragma once

#include <objbase.h>

#include <cstddef>
#include <utility>

#define RETURN_IF_FAILED(expression)                                               \
    do {                                                                           \
        if (const HRESULT failure = (expression); FAILED(failure)) return failure; \
    } while (false)

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a reference of its own.
    explicit ComPtr(T* object) : object_(object) {
        if (object_) object_->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.object_) {}
    ComPtr(ComPtr&& other) noexcept : object_(other.Detach()) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~ComPtr() { Reset(); }

    // Takes over a reference that the caller holds.
    [[nodiscard]] static ComPtr Adopt(T* object) {
        ComPtr owner;
        owner.object_ = object;
        return owner;
    }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

    void Reset() {
        if (T* object = Detach()) object->Release();
    }
    // Hands the reference to the caller.
    [[nodiscard]] T* Detach() { return std::exchange(object_, nullptr); }

    // Empties the owner and gives the address through which a call fills it.
    T** Put() {
        Reset();
        return &object_;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

private:
    T* object_ = nullptr;
};

// The interface `iid` of `object`; empty when the object is null or does not offer it.
template <class T>
[[nodiscard]] ComPtr<T> QueryAs(IUnknown* object, REFIID iid) {
    void* found = nullptr;
    if (!object || FAILED(object->QueryInterface(iid, &found))) return nullptr;
    return ComPtr<T>::Adopt(static_cast<T*>(found));
}

// Creates an in-process object of class `clsid` and asks it for the interface `iid`.
template <class T>
HRESULT CreateComObject(REFCLSID clsid, REFIID iid, ComPtr<T>& object) {
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object.PutVoid());
}

// Stores `object`, which may be null, in an out parameter with a reference for the caller.
template <class T>
HRESULT ShareInterface(T* object, T** out) {
    if (!out) return E_POINTER;
    *out = ComPtr<T>(object).Detach();
    return S_OK;
}
