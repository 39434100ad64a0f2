#include "src/multimedia/dshowflt/baseclasses/server/persist_stream.h"

#include <algorithm>
#include <array>
#include <cwchar>
#include <cwctype>

#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"

namespace {

// The version as eleven decimal places, the first of which may be a minus sign, and a blank.
using VersionHeader = std::array<wchar_t, 12>;

VersionHeader MakeHeader(DWORD version) {
    wchar_t text[VersionHeader().size() + 1];
    std::swprintf(text, std::size(text), L"%011d ", static_cast<int>(version));
    VersionHeader header;
    std::copy_n(text, header.size(), header.begin());
    return header;
}

bool IsValid(const VersionHeader& header) {
    const auto digits = header.begin() + (header.front() == L'-');
    return header.back() == L' ' &&
           std::all_of(digits, header.end() - 1, [](wchar_t c) { return std::iswdigit(c); });
}

}  // namespace

STDMETHODIMP CPersistStream::Load(IStream* stream) {
    if (!stream) return E_POINTER;
    VersionHeader header;
    RETURN_IF_FAILED(ReadExactly(*stream, header));
    if (!IsValid(header)) return STG_E_INVALIDHEADER;
    RETURN_IF_FAILED(ReadFromStream(*stream));
    SetDirty(false);
    return S_OK;
}

STDMETHODIMP CPersistStream::Save(IStream* stream, BOOL clearDirty) {
    if (!stream) return E_POINTER;
    RETURN_IF_FAILED(WriteExactly(*stream, MakeHeader(GetSoftwareVersion())));
    RETURN_IF_FAILED(WriteToStream(*stream));
    if (clearDirty) SetDirty(false);
    return S_OK;
}

STDMETHODIMP CPersistStream::GetSizeMax(ULARGE_INTEGER* size) {
    if (!size) return E_POINTER;
    size->QuadPart = sizeof(VersionHeader) + SizeMax();
    return S_OK;
}
