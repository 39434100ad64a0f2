/*
 * Copies the properties whose bits are set in the mask, the data last. Failures to pass on times
 * or type are ignored, while an unclear flag or unfit data ends the call, and what was copied by
 * then stays on the target.
 */
#include "src/multimedia/dshowflt/common/graph/sample_properties.h"

#include <algorithm>

#include "src/multimedia/dshowflt/baseclasses/media/media_sample.h"

namespace {

struct SampleFlag {
    SampleProperty Property;
    decltype(&IMediaSample::IsPreroll) Get;
    decltype(&IMediaSample::SetPreroll) Set;
};

constexpr SampleFlag kSampleFlags[] = {
    {kSamplePreroll, &IMediaSample::IsPreroll, &IMediaSample::SetPreroll},
    {kSampleDiscontinuity, &IMediaSample::IsDiscontinuity, &IMediaSample::SetDiscontinuity},
    {kSampleSyncPoint, &IMediaSample::IsSyncPoint, &IMediaSample::SetSyncPoint},
};

HRESULT CopyData(IMediaSample* source, IMediaSample* target) {
    const LONG length = source->GetActualDataLength();
    const std::span<const BYTE> from = SampleBuffer(source);
    const std::span<BYTE> to = SampleBuffer(target);
    // The length must fit both buffers: 100 bytes for a target of 80 fail before anything is
    // written.
    if (!from.data() || !to.data() || length < 0 ||
        length > std::min(std::ssize(from), std::ssize(to))) {
        return E_UNEXPECTED;
    }
    std::ranges::copy(from.first(length), to.begin());
    return SUCCEEDED(target->SetActualDataLength(length)) ? S_OK : E_UNEXPECTED;
}

}  // namespace

HRESULT CopySampleProperties(IMediaSample* source, IMediaSample* target, DWORD properties) {
    if (!source || !target) return E_POINTER;
    LONGLONG start = 0;
    LONGLONG end = 0;
    // A sample with a start but no stop time answers with another success code, so only S_OK
    // vouches for both values. Otherwise the target keeps its own times.
    if ((properties & kSampleTimes) && source->GetTime(&start, &end) == S_OK) {
        target->SetTime(&start, &end);
    }
    if ((properties & kSampleMediaTimes) && source->GetMediaTime(&start, &end) == S_OK) {
        target->SetMediaTime(&start, &end);
    }
    if (properties & kSampleMediaType) {
        UniqueMediaType type;
        // A source without a type change yields null, which is handed on to the target as such.
        source->GetMediaType(type.Put());
        target->SetMediaType(type.Get());
    }
    for (const SampleFlag& flag : kSampleFlags) {
        if (!(properties & flag.Property)) continue;
        const HRESULT answer = (source->*flag.Get)();
        if (answer != S_OK && answer != S_FALSE) return E_UNEXPECTED;
        (target->*flag.Set)(answer == S_OK);
    }
    return properties & kSampleData ? CopyData(source, target) : S_OK;
}
