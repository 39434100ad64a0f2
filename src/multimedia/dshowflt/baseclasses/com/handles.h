// Owners that free the platform's handles, registry keys, automation strings, task memory and
// loaded modules.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <utility>

// Owns one resource, which `Free` gives back. A null value means that there is none.
template <class T, auto Free>
class UniqueResource {
public:
    UniqueResource() = default;
    explicit UniqueResource(T value) : value_(value) {}
    UniqueResource(UniqueResource&& other) noexcept : value_(other.Detach()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        Reset(other.Detach());
        return *this;
    }
    ~UniqueResource() { Reset(); }

    T Get() const { return value_; }
    T operator->() const { return value_; }
    explicit operator bool() const { return value_ != nullptr; }

    void Reset(T value = nullptr) {
        if (T old = std::exchange(value_, value)) Free(old);
    }
    // Hands the resource to the caller.
    [[nodiscard]] T Detach() { return std::exchange(value_, nullptr); }

    // Empties the owner and gives the address through which a call fills it.
    T* Put() {
        Reset();
        return &value_;
    }

private:
    T value_ = nullptr;
};

// The address of an imported function is no constant, so each is called through one of our own.
inline void FreeKernelHandle(HANDLE handle) {
    CloseHandle(handle);
}
inline void FreeRegistryKey(HKEY key) {
    RegCloseKey(key);
}
inline void FreeBstr(BSTR text) {
    SysFreeString(text);
}
inline void FreeTaskMemory(void* block) {
    CoTaskMemFree(block);
}
inline void FreeLoadedModule(HMODULE module) {
    FreeLibrary(module);
}

using UniqueHandle = UniqueResource<HANDLE, FreeKernelHandle>;
using UniqueKey = UniqueResource<HKEY, FreeRegistryKey>;
using UniqueBstr = UniqueResource<BSTR, FreeBstr>;
template <class T>
using TaskMemory = UniqueResource<T*, FreeTaskMemory>;
// A reference to a module from LoadLibrary.
using UniqueModule = UniqueResource<HMODULE, FreeLoadedModule>;

// Owns the result of CreateFile, which reports failure as INVALID_HANDLE_VALUE and not as null.
[[nodiscard]] inline UniqueHandle AdoptFileHandle(HANDLE file) {
    return UniqueHandle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}
