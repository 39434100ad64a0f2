// The decoder filter: JPEG 2000 frames in, bitmaps out, several frames at a time.
//
// The fields that describe the stream change only while no frame is in flight. The skipping state
// is shared between the workers and the renderer's quality messages, under the quality lock.
#pragma once

#include <limits>

#include "j2k/codec.h"
#include "src/multimedia/dshowflt/baseclasses/video_transform_filter.h"
#include "src/multimedia/dshowflt/qvmj2k/boxes/extra_data.h"
#include "src/multimedia/dshowflt/qvmj2k/j2k_filter.h"

class CZEPH_J2K_DECODER final : public J2kFilter<CZEPH_J2K_DECODER, CVideoTransformFilter> {
public:
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* hr);
    explicit CZEPH_J2K_DECODER(IUnknown* outer);

    DELEGATE_IUNKNOWN

    HRESULT CheckInputType(const CMediaType& type) override;
    HRESULT CheckTransform(const CMediaType& input, const CMediaType& output) override;

    HRESULT AsyncReceive(IMediaSample* sample);
    HRESULT SyncReceive(IMediaSample* sample);
    HRESULT ProcessFrame(IMediaSample* input, IMediaSample* output) override;
    HRESULT Transform(IMediaSample* input, IMediaSample* output) override;
    HRESULT AlterQuality(const Quality& quality) override;

private:
    static constexpr REFERENCE_TIME kNoTime = std::numeric_limits<REFERENCE_TIME>::min() + 1;

    bool CanWrite(const CMediaType& input, const CMediaType& output) override;
    HRESULT BuildOutputType(const CMediaType& input, int position, CMediaType& output) override;
    LONG OutputBufferSize(const CMediaType& input, const CMediaType& output) override;
    void AdoptInputType(const CMediaType& type) override;
    void PrepareFrames() override;
    void SetDefaultFrameTime(REFERENCE_TIME stated);

    DelegateSlot ChooseDelegate(IMediaSample* sample) override;
    HRESULT InitializeOutputSample(IMediaSample* input, ComPtr<IMediaSample>& output) override;
    HRESULT TimedTransform(IMediaSample* input, IMediaSample* output);
    bool IsWaitingForKey(IMediaSample* sample);

    CCritSec& QualityLock() override { return ProcessorLock(); }
    bool ShouldSkipFrame(IMediaSample* sample);
    std::int32_t TakeFrameDuration(REFERENCE_TIME start, REFERENCE_TIME stop);

    j2k::J2kFrameParams FrameParams;
    j2k::J2kStreamInfo StreamInfo;
    cExtraData ExtraData;
    LONG OutputImageSize = 0;
    bool IsMjp2Iso = false;

    // Under the quality lock.
    REFERENCE_TIME FrameTime = 0;
    REFERENCE_TIME PreviousStopTime = kNoTime;
};
