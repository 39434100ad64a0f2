// A media type that owns its format block, and the owners and copies of the platform's plain one.
//
// CMediaType adds no field to AM_MEDIA_TYPE, so its address may go to any call that reads or fills
// one. A copy for which there is no memory has no format block; Set reports that.
#pragma once

#include <dshow.h>

#include <span>

#include "src/multimedia/dshowflt/baseclasses/com/handles.h"

// Frees the format block of `type` and releases its pUnk.
void FreeMediaType(AM_MEDIA_TYPE& type);
// Fills `target`, whose former contents are not freed, with a deep copy of `source`.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source);
// A deep copy in task memory, as enumerators and samples hand out; null when there is no memory.
[[nodiscard]] AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source);
void DeleteMediaType(AM_MEDIA_TYPE* type);

using UniqueMediaType = UniqueResource<AM_MEDIA_TYPE*, DeleteMediaType>;

// The bytes of the format block; empty when it is missing, whatever length the type claims.
inline std::span<BYTE> FormatBlock(const AM_MEDIA_TYPE& type) {
    return {type.pbFormat, type.pbFormat ? type.cbFormat : 0};
}

// The start of the format block as a `Block`; null when the block is too short for one.
template <class Block>
Block* FormatAs(const AM_MEDIA_TYPE& type) {
    if (FormatBlock(type).size() < sizeof(Block)) return nullptr;
    return reinterpret_cast<Block*>(type.pbFormat);
}

// The subtype that stands for a four-character code.
constexpr GUID FourCCSubtype(DWORD fourCC) {
    return {fourCC, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

class CMediaType : public AM_MEDIA_TYPE {
public:
    // Every identifier is GUID_NULL, and samples have the fixed size 1.
    CMediaType();
    CMediaType(const AM_MEDIA_TYPE& other);
    CMediaType(const CMediaType& other);
    CMediaType(CMediaType&& other) noexcept;
    CMediaType& operator=(CMediaType other) noexcept;
    ~CMediaType();

    HRESULT Set(const AM_MEDIA_TYPE& other);

    // Replace the format block with one of zeros, or with a copy. On failure the old one stays.
    BYTE* AllocFormatBuffer(ULONG length);
    bool SetFormat(const void* block, ULONG length);
    void ResetFormatBuffer();

    // A size of zero stands for samples of variable size.
    void SetSampleSize(ULONG size);
    ULONG GetSampleSize() const { return bFixedSizeSamples ? lSampleSize : 0; }

    bool IsPartiallySpecified() const;

    // Video types are equal when they describe the same picture, though their blocks may differ.
    bool operator==(const CMediaType& other) const;
    // Whether this full type agrees with all that `partial` specifies.
    bool MatchesPartial(const CMediaType& partial) const;
};
static_assert(sizeof(CMediaType) == sizeof(AM_MEDIA_TYPE));
