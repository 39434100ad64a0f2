#include "src/multimedia/dshowflt/baseclasses/media/media_type.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"
#include "src/multimedia/dshowflt/baseclasses/media/video_format.h"

namespace {

void FreeFormatBlock(AM_MEDIA_TYPE& type) {
    if (type.cbFormat != 0) CoTaskMemFree(type.pbFormat);
    type.cbFormat = 0;
    type.pbFormat = nullptr;
}

// The length that both of two blocks must have for the shorter to be compared as a prefix of the
// longer, or nothing for a format that cannot be compared so.
std::optional<ULONG> ComparableLength(const AM_MEDIA_TYPE& type) {
    if (type.formattype == FORMAT_VideoInfo2) return sizeof(VIDEOINFOHEADER2);
    if (type.formattype == FORMAT_ZGRYVideoInfo) return kGrayFormatLength;
    if (type.formattype != FORMAT_VideoInfo) return std::nullopt;
    const BITMAPINFOHEADER* header = GetVideoBitmapHeader(type);
    if (header && header->biCompression == kFourCCZgry) return header->biSize;
    return sizeof(VIDEOINFOHEADER);
}

bool BlocksEqual(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) {
    return FormatBlocksEqual(a.cbFormat, a.pbFormat, b.cbFormat, b.pbFormat);
}

// Whether `other`, in a format with a picture aspect, says the same as the VIDEOINFOHEADER type.
bool MatchesVideoInfo(const AM_MEDIA_TYPE& videoInfo, const AM_MEDIA_TYPE& other) {
    CMediaType converted;
    return videoInfo.formattype == FORMAT_VideoInfo && HasImageAspectRatio(other) &&
           ConvertToVideoInfo(other, converted) && BlocksEqual(videoInfo, converted);
}

}  // namespace

void FreeMediaType(AM_MEDIA_TYPE& type) {
    FreeFormatBlock(type);
    if (IUnknown* unknown = std::exchange(type.pUnk, nullptr)) unknown->Release();
}

HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) {
    if (!target || !source) return E_POINTER;
    const std::span<const BYTE> block = FormatBlock(*source);
    *target = *source;
    target->cbFormat = 0;
    target->pbFormat = nullptr;
    target->pUnk = nullptr;
    if (!block.empty()) {
        target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(block.size()));
        if (!target->pbFormat) return E_OUTOFMEMORY;
        target->cbFormat = static_cast<ULONG>(block.size());
        std::ranges::copy(block, target->pbFormat);
    }
    return ShareInterface(source->pUnk, &target->pUnk);
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source) {
    TaskMemory<AM_MEDIA_TYPE> type(
        static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE))));
    return SUCCEEDED(CopyMediaType(type.Get(), source)) ? type.Detach() : nullptr;
}

void DeleteMediaType(AM_MEDIA_TYPE* type) {
    if (!type) return;
    FreeMediaType(*type);
    CoTaskMemFree(type);
}

CMediaType::CMediaType() : AM_MEDIA_TYPE{} {
    SetSampleSize(1);
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& other) {
    CopyMediaType(this, &other);
}

CMediaType::CMediaType(const CMediaType& other) : AM_MEDIA_TYPE{} {
    CopyMediaType(this, &other);
}

CMediaType::CMediaType(CMediaType&& other) noexcept : CMediaType() {
    std::swap<AM_MEDIA_TYPE>(*this, other);
}

CMediaType& CMediaType::operator=(CMediaType other) noexcept {
    std::swap<AM_MEDIA_TYPE>(*this, other);
    return *this;
}

CMediaType::~CMediaType() {
    FreeMediaType(*this);
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& other) {
    CMediaType copy;
    RETURN_IF_FAILED(CopyMediaType(&copy, &other));
    *this = std::move(copy);
    return S_OK;
}

BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
    auto* block = static_cast<BYTE*>(length != 0 ? CoTaskMemAlloc(length) : nullptr);
    if (!block) return nullptr;
    std::memset(block, 0, length);
    ResetFormatBuffer();
    cbFormat = length;
    pbFormat = block;
    return block;
}

bool CMediaType::SetFormat(const void* block, ULONG length) {
    AM_MEDIA_TYPE changed = *this;
    changed.cbFormat = length;
    changed.pbFormat = static_cast<BYTE*>(const_cast<void*>(block));
    return SUCCEEDED(Set(changed));
}

void CMediaType::ResetFormatBuffer() {
    FreeFormatBlock(*this);
}

void CMediaType::SetSampleSize(ULONG size) {
    bFixedSizeSamples = size != 0;
    if (size != 0) lSampleSize = size;
}

bool CMediaType::IsPartiallySpecified() const {
    return majortype == GUID_NULL || formattype == GUID_NULL;
}

bool CMediaType::operator==(const CMediaType& other) const {
    if (majortype != other.majortype || subtype != other.subtype) return false;
    if (formattype != other.formattype) return IsEquivalentVideoFormat(*this, other);
    if (cbFormat == other.cbFormat) {
        return BlocksEqual(*this, other) || IsEquivalentVideoFormat(*this, other);
    }
    const ULONG shared = std::min(cbFormat, other.cbFormat);
    const std::optional<ULONG> required = ComparableLength(*this);
    if (majortype != MEDIATYPE_Video || shared == 0 || !required || shared < *required) {
        return false;
    }
    return FormatBlocksEqual(shared, pbFormat, shared, other.pbFormat) ||
           IsEquivalentVideoFormat(*this, other);
}

bool CMediaType::MatchesPartial(const CMediaType& partial) const {
    if (partial.majortype != GUID_NULL && partial.majortype != majortype) return false;
    if (partial.subtype != GUID_NULL && partial.subtype != subtype) return false;
    if (partial.formattype == GUID_NULL) return true;
    if (partial.formattype == formattype) return BlocksEqual(*this, partial);
    return MatchesVideoInfo(*this, partial) || MatchesVideoInfo(partial, *this);
}
