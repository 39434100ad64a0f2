#include "src/multimedia/dshowflt/baseclasses/media/media_sample.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"

namespace {

// The leading properties, which leave a sample's buffer and type alone.
constexpr DWORD kFlagsAndTimesSize = offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId);
constexpr DWORD kThroughStreamIdSize = kFlagsAndTimesSize + sizeof(DWORD);

std::optional<AM_SAMPLE2_PROPERTIES> ExtendedProperties(IMediaSample* sample) {
    AM_SAMPLE2_PROPERTIES properties{};
    const auto extended = QueryAs<IMediaSample2>(sample, IID_IMediaSample2);
    if (!extended || FAILED(extended->GetProperties(kThroughStreamIdSize,
                                                    reinterpret_cast<BYTE*>(&properties)))) {
        return std::nullopt;
    }
    return properties;
}

void CopyTimeStamps(IMediaSample* destination, IMediaSample* source) {
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    const HRESULT hr = source->GetTime(&start, &stop);
    destination->SetTime(SUCCEEDED(hr) ? &start : nullptr, hr == S_OK ? &stop : nullptr);
}

void CopyMediaTimes(IMediaSample* destination, IMediaSample* source) {
    LONGLONG start = 0;
    LONGLONG stop = 0;
    if (source->GetMediaTime(&start, &stop) == S_OK) destination->SetMediaTime(&start, &stop);
}

}  // namespace

std::span<BYTE> SampleBuffer(IMediaSample* sample) {
    BYTE* buffer = nullptr;
    const LONG size = sample->GetSize();
    if (FAILED(sample->GetPointer(&buffer)) || !buffer || size < 0) return {};
    return {buffer, static_cast<std::size_t>(size)};
}

std::span<BYTE> SampleData(IMediaSample* sample) {
    const std::span<BYTE> buffer = SampleBuffer(sample);
    const auto length = static_cast<ULONG>(sample->GetActualDataLength());
    return buffer.first(length <= buffer.size() ? length : 0);
}

UniqueMediaType AttachedMediaType(IMediaSample* sample) {
    AM_MEDIA_TYPE* attached = nullptr;
    if (sample->GetMediaType(&attached) != S_OK) return {};
    UniqueMediaType type(attached);
    if (type && FormatBlock(*attached).empty()) type.Reset();
    return type;
}

bool IsMediaStreamSample(IMediaSample* sample) {
    const auto properties = ExtendedProperties(sample);
    return !properties || properties->dwStreamId == AM_STREAM_MEDIA;
}

HRESULT CopySampleProperties(IMediaSample* destination, IMediaSample* source) {
    if (!destination || !source) return E_FAIL;
    CopyTimeStamps(destination, source);
    const HRESULT syncPoint = source->IsSyncPoint();
    const HRESULT preroll = source->IsPreroll();
    const HRESULT discontinuity = source->IsDiscontinuity();
    for (const HRESULT answer : {syncPoint, preroll, discontinuity}) {
        if (answer != S_OK && answer != S_FALSE) return E_UNEXPECTED;
    }
    destination->SetSyncPoint(syncPoint == S_OK);
    destination->SetPreroll(preroll == S_OK);
    destination->SetDiscontinuity(discontinuity == S_OK);
    return S_OK;
}

void CopyExtendedProperties(IMediaSample* destination, IMediaSample* source) {
    const auto wanted = ExtendedProperties(source);
    auto properties = ExtendedProperties(destination);
    if (!properties) CopyMediaTimes(destination, source);
    if (!properties || !wanted) return;
    properties->cbData = kFlagsAndTimesSize;
    properties->dwTypeSpecificFlags = wanted->dwTypeSpecificFlags;
    properties->dwSampleFlags = (properties->dwSampleFlags & AM_SAMPLE_TYPECHANGED) |
                                (wanted->dwSampleFlags & ~AM_SAMPLE_TYPECHANGED);
    QueryAs<IMediaSample2>(destination, IID_IMediaSample2)
        ->SetProperties(kFlagsAndTimesSize, reinterpret_cast<const BYTE*>(&*properties));
}

HRESULT CopySample(IMediaSample* destination, IMediaSample* source) {
    if (!destination || !source) return E_FAIL;
    const std::span<const BYTE> data = SampleData(source);
    const std::span<BYTE> buffer = SampleBuffer(destination);
    if (data.size() > buffer.size()) return VFW_E_BUFFER_OVERFLOW;
    std::ranges::copy(data, buffer.begin());
    CopyMediaTimes(destination, source);
    RETURN_IF_FAILED(CopySampleProperties(destination, source));
    return destination->SetActualDataLength(static_cast<LONG>(data.size()));
}
