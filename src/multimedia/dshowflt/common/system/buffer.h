// Growable byte buffers that own their bytes. An operation that fails leaves the contents as they
// were. A buffer takes no lock.
//
// The text operations replace a terminating NUL that is there already and leave one of their own,
// which the length counts.
#pragma once

#include <windows.h>
#include <wtypes.h>

#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "src/multimedia/dshowflt/common/system/last_error.h"

// Grows to exactly the size needed.
class CBaseBuffer {
public:
    using FreeFunction = void (*)(void* block);
    using ReallocateFunction = void* (*)(void* blockOrNull, std::size_t size);

    CBaseBuffer(FreeFunction free, ReallocateFunction reallocate)
        : free_(free), reallocate_(reallocate) {}
    CBaseBuffer(const CBaseBuffer&) = delete;
    CBaseBuffer& operator=(const CBaseBuffer&) = delete;
    virtual ~CBaseBuffer() { CBaseBuffer::Free(); }

    virtual void Free();
    virtual BOOL Reserve(int size);

    BYTE* Data() const { return data_; }
    const char* Text() const { return reinterpret_cast<const char*>(data_); }
    int Length() const { return length_; }
    int Capacity() const { return capacity_; }

    void Reset() { length_ = 0; }
    HRESULT ReserveMore(int count);
    HRESULT GetAppendPointer(BYTE** pointer, int count);
    // Both buffers must use the same memory functions.
    HRESULT Swap(CBaseBuffer* other);

    // Null bytes stand for zeros.
    HRESULT Assign(const void* bytes, int count);
    HRESULT Append(const void* bytes, int count);
    HRESULT AppendByte(BYTE value) { return Append(&value, 1); }
    // Appends, then replaces the arguments by the whole contents.
    void AppendAndGet(const BYTE** bytes, int* count);

    HRESULT AppendChar(char character);
    HRESULT AppendText(const CBaseBuffer& other);
    [[gnu::format(gnu_printf, 2, 3)]] HRESULT AppendFormat(const char* format, ...);
    [[gnu::format(gnu_printf, 2, 3)]] HRESULT Format(const char* format, ...);
    // A negative count takes the text up to and including its NUL.
    HRESULT AppendWide(const wchar_t* text, int count, UINT codePage);
    HRESULT AssignWide(const wchar_t* text, int count, UINT codePage);
    void DropTrailingNul() { length_ = TextLength(); }
    int TrimTrailingNuls();

    HRESULT ToWide(wchar_t* out, int outCount, UINT codePage) const;
    // The caller frees the BSTR.
    HRESULT ToBSTR(BSTR* out, UINT codePage);

private:
    int TextLength() const;
    HRESULT Grow(std::int64_t size);
    HRESULT Terminate();
    HRESULT WriteAt(int position, const void* bytes, int count, bool terminate);
    HRESULT FormatAt(int position, const char* format, va_list arguments);
    HRESULT ConvertAt(int position, const wchar_t* text, int count, UINT codePage);

    BYTE* data_ = nullptr;
    int length_ = 0;
    int capacity_ = 0;
    FreeFunction free_;
    ReallocateFunction reallocate_;
};

// A buffer on the module's runtime heap, which can carry a second one.
class CBuffer : public CBaseBuffer {
public:
    CBuffer();

    void Free() override;
    HRESULT GetAttached(const BYTE** data, int* length) const;
    // Without bytes, deletes the attached buffer.
    HRESULT SetAttached(const void* bytes, int count);
    HRESULT Swap(CBuffer* other);

private:
    std::unique_ptr<CBuffer> attached_;
};

// Puts a class's objects on the process heap, where any module can free them. `new` gives null when
// there is no memory.
struct ProcessHeapObject {
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;
};

// Bytes that the modules of a process share, in an object that is on the process heap as they are.
// It is plain data, with no function of the module that made it, so that any module grows and frees
// it with its own code, whether or not that module is still loaded. It grows geometrically: an
// append costs what its own bytes cost.
//
// A thread that dies while it changes the buffer leaves it whole up to its length: new bytes count
// once they are all there, and new storage once the old bytes are in it.
class CHeapBuffer : public ProcessHeapObject {
public:
    CHeapBuffer() = default;
    CHeapBuffer(const CHeapBuffer&) = delete;
    CHeapBuffer& operator=(const CHeapBuffer&) = delete;
    ~CHeapBuffer() { Free(); }

    std::string_view Text() const {
        return {reinterpret_cast<const char*>(data_), static_cast<std::size_t>(length_)};
    }
    int Length() const { return length_; }

    void Free();
    // Room for `count` more bytes, in at most `limit` bytes in all: E_OUTOFMEMORY beyond it.
    HRESULT ReserveMore(int count, int limit = INT_MAX);
    // Where bytes written after a ReserveMore wait until Commit adds them to the contents.
    BYTE* End() const { return data_ + length_; }
    void Commit(int count);
    HRESULT Append(const void* bytes, int count);

private:
    BYTE* data_ = nullptr;
    int length_ = 0;
    int capacity_ = 0;
};
