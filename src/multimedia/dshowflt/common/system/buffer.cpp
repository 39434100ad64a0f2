#include "src/multimedia/dshowflt/common/system/buffer.h"

#include <oleauto.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr int kMaxWideCount = 0x3FFFFFFF;
constexpr int kFirstHeapCapacity = 256;

void FreeOnProcessHeap(void* block) {
    HeapFree(GetProcessHeap(), 0, block);
}

void* ReallocateOnProcessHeap(void* block, std::size_t size) {
    return block ? HeapReAlloc(GetProcessHeap(), 0, block, size)
                 : HeapAlloc(GetProcessHeap(), 0, size);
}

}  // namespace

void CBaseBuffer::Free() {
    if (data_) free_(data_);
    data_ = nullptr;
    length_ = capacity_ = 0;
}

BOOL CBaseBuffer::Reserve(int size) {
    if (size <= capacity_) return TRUE;
    void* block = reallocate_(data_, size);
    if (!block) return FALSE;
    data_ = static_cast<BYTE*>(block);
    capacity_ = size;
    return TRUE;
}

HRESULT CBaseBuffer::Grow(std::int64_t size) {
    if (size > INT_MAX) return E_INVALIDARG;
    return Reserve(static_cast<int>(size)) ? S_OK : E_OUTOFMEMORY;
}

HRESULT CBaseBuffer::ReserveMore(int count) {
    return count < 0 ? E_INVALIDARG : Grow(std::int64_t{length_} + count);
}

HRESULT CBaseBuffer::GetAppendPointer(BYTE** pointer, int count) {
    const HRESULT hr = ReserveMore(count);
    if (SUCCEEDED(hr) && pointer) *pointer = data_ + length_;
    return hr;
}

HRESULT CBaseBuffer::Swap(CBaseBuffer* other) {
    if (!other) return E_POINTER;
    std::swap(data_, other->data_);
    std::swap(length_, other->length_);
    std::swap(capacity_, other->capacity_);
    return S_OK;
}

// Replaces everything from `position` on.
HRESULT CBaseBuffer::WriteAt(int position, const void* bytes, int count, bool terminate) {
    if (count < 0) return E_INVALIDARG;
    // The bytes may be our own, which growing moves.
    const auto offset =
        reinterpret_cast<std::uintptr_t>(bytes) - reinterpret_cast<std::uintptr_t>(data_);
    const bool own = offset < static_cast<std::uintptr_t>(capacity_);
    if (const HRESULT hr = Grow(std::int64_t{position} + count + terminate); FAILED(hr)) return hr;

    if (count > 0 && bytes) std::memmove(data_ + position, own ? data_ + offset : bytes, count);
    if (count > 0 && !bytes) std::memset(data_ + position, 0, count);
    length_ = position + count;
    if (terminate) data_[length_++] = 0;
    return S_OK;
}

HRESULT CBaseBuffer::Assign(const void* bytes, int count) {
    return WriteAt(0, bytes, count, false);
}

HRESULT CBaseBuffer::Append(const void* bytes, int count) {
    return !bytes && count > 0 ? E_POINTER : WriteAt(length_, bytes, count, false);
}

void CBaseBuffer::AppendAndGet(const BYTE** bytes, int* count) {
    if (!bytes || !count || FAILED(Append(*bytes, *count))) return;
    *bytes = data_;
    *count = length_;
}

int CBaseBuffer::TextLength() const {
    return length_ > 0 && data_[length_ - 1] == 0 ? length_ - 1 : length_;
}

HRESULT CBaseBuffer::Terminate() {
    return WriteAt(TextLength(), nullptr, 0, true);
}

int CBaseBuffer::TrimTrailingNuls() {
    while (TextLength() < length_) --length_;
    return length_;
}

HRESULT CBaseBuffer::AppendChar(char character) {
    return WriteAt(TextLength(), &character, 1, true);
}

HRESULT CBaseBuffer::AppendText(const CBaseBuffer& other) {
    return WriteAt(TextLength(), other.data_, other.TextLength(), true);
}

HRESULT CBaseBuffer::FormatAt(int position, const char* format, va_list arguments) {
    if (!format) return E_POINTER;
    va_list measured;
    va_copy(measured, arguments);
    const int count = std::vsnprintf(nullptr, 0, format, measured);
    va_end(measured);
    if (count < 0) return WriteAt(position, nullptr, 0, true);

    if (const HRESULT hr = Grow(std::int64_t{position} + count + 1); FAILED(hr)) return hr;
    std::vsnprintf(reinterpret_cast<char*>(data_ + position), count + 1, format, arguments);
    length_ = position + count + 1;
    return S_OK;
}

HRESULT CBaseBuffer::AppendFormat(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const HRESULT hr = FormatAt(TextLength(), format, arguments);
    va_end(arguments);
    return hr;
}

HRESULT CBaseBuffer::Format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const HRESULT hr = FormatAt(0, format, arguments);
    va_end(arguments);
    return hr;
}

HRESULT CBaseBuffer::ConvertAt(int position, const wchar_t* text, int count, UINT codePage) {
    if (!text) return E_POINTER;
    if (count > kMaxWideCount) return E_INVALIDARG;
    if (count < 0) count = lstrlenW(text) + 1;
    if (count == 0) return WriteAt(position, nullptr, 0, true);

    // Two bytes a character are the rule, but UTF-8 takes up to three.
    const int size = WideCharToMultiByte(codePage, 0, text, count, nullptr, 0, nullptr, nullptr);
    if (size == 0) return HResultFromLastError();
    const std::int64_t room = std::max<std::int64_t>(size, std::int64_t{2} * count);
    if (const HRESULT hr = Grow(position + room); FAILED(hr)) return hr;
    char* out = reinterpret_cast<char*>(data_ + position);
    length_ = position + WideCharToMultiByte(codePage, 0, text, count, out, size, nullptr, nullptr);
    Terminate();
    return S_OK;
}

HRESULT CBaseBuffer::AppendWide(const wchar_t* text, int count, UINT codePage) {
    return ConvertAt(TextLength(), text, count, codePage);
}

HRESULT CBaseBuffer::AssignWide(const wchar_t* text, int count, UINT codePage) {
    return ConvertAt(0, text, count, codePage);
}

HRESULT CBaseBuffer::ToWide(wchar_t* out, int outCount, UINT codePage) const {
    // With no room at all the conversion would only measure, and report success.
    if (!out || outCount <= 0) return E_INVALIDARG;
    return MultiByteToWideChar(codePage, 0, Text(), length_, out, outCount)
               ? S_OK
               : HResultFromLastError();
}

HRESULT CBaseBuffer::ToBSTR(BSTR* out, UINT codePage) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (const HRESULT hr = Terminate(); FAILED(hr)) return hr;
    const int count = MultiByteToWideChar(codePage, 0, Text(), length_, nullptr, 0);
    if (count == 0) return HResultFromLastError();

    *out = SysAllocStringLen(nullptr, count - 1);
    if (!*out) return E_OUTOFMEMORY;
    const HRESULT hr = ToWide(*out, count, codePage);
    if (FAILED(hr)) SysFreeString(std::exchange(*out, nullptr));
    return hr;
}

CBuffer::CBuffer() : CBaseBuffer(std::free, std::realloc) {}

void CBuffer::Free() {
    CBaseBuffer::Free();
    attached_.reset();
}

HRESULT CBuffer::GetAttached(const BYTE** data, int* length) const {
    if (data) *data = attached_ ? attached_->Data() : nullptr;
    if (length) *length = attached_ ? attached_->Length() : 0;
    return S_OK;
}

HRESULT CBuffer::SetAttached(const void* bytes, int count) {
    if (!bytes || count == 0) {
        attached_.reset();
        return S_OK;
    }
    if (!attached_) attached_.reset(new (std::nothrow) CBuffer);
    return attached_ ? attached_->Assign(bytes, count) : E_OUTOFMEMORY;
}

HRESULT CBuffer::Swap(CBuffer* other) {
    if (other) attached_.swap(other->attached_);
    return CBaseBuffer::Swap(other);
}

void* ProcessHeapObject::operator new(std::size_t size) noexcept {
    return ReallocateOnProcessHeap(nullptr, size);
}

void ProcessHeapObject::operator delete(void* block) noexcept {
    if (block) FreeOnProcessHeap(block);
}

void CHeapBuffer::Free() {
    if (data_) FreeOnProcessHeap(data_);
    data_ = nullptr;
    length_ = capacity_ = 0;
}

HRESULT CHeapBuffer::ReserveMore(int count, int limit) {
    if (count < 0) return E_INVALIDARG;
    const std::int64_t needed = std::int64_t{length_} + count;
    if (needed <= capacity_) return S_OK;
    if (needed > INT_MAX) return E_INVALIDARG;
    if (needed > limit) return E_OUTOFMEMORY;
    const auto size = static_cast<int>(std::min<std::int64_t>(
        std::max<std::int64_t>({std::int64_t{capacity_} * 2, needed, kFirstHeapCapacity}), limit));
    auto* const block = static_cast<BYTE*>(ReallocateOnProcessHeap(nullptr, size));
    if (!block) return E_OUTOFMEMORY;
    if (length_ > 0) std::memcpy(block, data_, length_);
    std::atomic_signal_fence(std::memory_order_release);
    BYTE* const old = std::exchange(data_, block);
    capacity_ = size;
    if (old) FreeOnProcessHeap(old);
    return S_OK;
}

void CHeapBuffer::Commit(int count) {
    std::atomic_signal_fence(std::memory_order_release);
    length_ += count;
}

HRESULT CHeapBuffer::Append(const void* bytes, int count) {
    if (!bytes && count > 0) return E_POINTER;
    if (const HRESULT hr = ReserveMore(count); FAILED(hr)) return hr;
    if (count > 0) std::memcpy(End(), bytes, count);
    Commit(count);
    return S_OK;
}
