// The decoder's frames: the two receive paths, the codec call, and the skipping of late frames.
#include <algorithm>
#include <utility>

#include "src/multimedia/dshowflt/baseclasses/media/video_format.h"
#include "src/multimedia/dshowflt/qvmj2k/dec_j2k.h"

namespace {

constexpr std::int32_t kUnitsPerMillisecond = 10000;
constexpr std::int32_t kShortestFrameTime = 1000;  // Anything less is no real duration.
constexpr int kLongestWaitForKey = 30;             // In frames.
constexpr std::size_t kBoxHeaderSize = 8;

// Time stamps come from files, so their difference may wrap.
std::int32_t Low32OfDifference(REFERENCE_TIME later, REFERENCE_TIME earlier) {
    // Unsigned subtraction wraps where signed overflow would be undefined. The 32 bits span about
    // 214 seconds either way in units of 100 ns.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(later) -
                                     static_cast<std::uint32_t>(earlier));
}

// The period is the longest distance seen between key frames. With key frames at frames 0 and 12
// the count has reached 12 at the second, so the period becomes 12. The first key frame finds a
// count of 0 and leaves the period unknown. Once it is known, a longer gap extends it even before
// the next key frame arrives.
void LearnKeyFramePeriod(QualityState& state, bool keyFrame) {
    if (keyFrame || state.KeyFramePeriod > 0) {
        state.KeyFramePeriod = std::max(state.KeyFramePeriod, state.FramesSinceKeyFrame);
    }
    if (!keyFrame) return;
    state.FramesSinceKeyFrame = 0;
    state.Skipping = false;
}

// Skipping lasts until the next key frame. It pays only if decoding is a good part of the frame
// time, and if we are so late that the key frame would not come early.
bool IsWorthSkipping(const QualityState& state, std::int32_t duration) {
    if (state.AverageDecodeTime * 4 <= duration || state.Lateness <= duration ||
        state.KeyFramePeriod <= 0) {
        return false;
    }
    const std::int64_t framesToKey = state.KeyFramePeriod - state.FramesSinceKeyFrame - 1;
    return state.Lateness / kUnitsPerMillisecond > duration / kUnitsPerMillisecond * framesToKey;
}

}  // namespace

// After a seek while paused, the first frame should show at once and not when a later one arrives.
auto CZEPH_J2K_DECODER::ChooseDelegate(IMediaSample*) -> DelegateSlot {
    if (State() != State_Paused) SetDelegateIndex(kWorkerDelegate);
    return DelegateIndex();
}

HRESULT CZEPH_J2K_DECODER::AsyncReceive(IMediaSample* sample) {
    TraceReceive("J2KDec:AsyncReceive()", State(), sample);
    // Ends a wait that SyncReceive may have begun, so it does not carry over into frames handled
    // by the workers.
    m_nWaitForKey = 0;
    return J2kFilter::AsyncReceive(sample);
}

HRESULT CZEPH_J2K_DECODER::SyncReceive(IMediaSample* sample) {
    TraceReceive("J2KDec:SyncReceive()", State(), sample);
    // Frames still with the workers come before this one and have to leave first to keep the
    // order.
    if (const HRESULT hr = DeliverEarlierFrames(); hr != S_OK) return hr;
    // Decided before an output buffer is requested, so a skipped frame does not occupy one.
    if (ShouldSkipFrame(sample)) return S_OK;

    ComPtr<IMediaSample> output;
    RETURN_IF_FAILED(InitializeOutputSample(sample, output));
    m_bSampleSkipped = false;
    const HRESULT retyped = FollowOutputType(output.Get());
    RETURN_IF_FAILED(retyped);
    if (retyped == S_OK || sample->IsDiscontinuity() == S_OK) m_nWaitForKey = kLongestWaitForKey;

    HRESULT result = TimedTransform(sample, output.Get());
    // IsWaitingForKey counts the frame, so it must be called exactly once for each and therefore
    // stands first in the condition. Frames are decoded during the wait as well; only their result
    // becomes S_FALSE.
    if (IsWaitingForKey(sample) && result == S_OK) result = S_FALSE;
    return OnError(DeliverFrame(output.Get(), result));
}

// A key frame ends the wait at once. Without one, a count of 30 holds for 29 frames, and the 30th
// brings it to 0.
bool CZEPH_J2K_DECODER::IsWaitingForKey(IMediaSample* sample) {
    m_nWaitForKey = sample->IsSyncPoint() == S_OK ? 0 : std::max(m_nWaitForKey - 1, 0);
    return m_nWaitForKey != 0;
}

HRESULT CZEPH_J2K_DECODER::InitializeOutputSample(IMediaSample* input,
                                                  ComPtr<IMediaSample>& output) {
    RETURN_IF_FAILED(Output().GetDeliveryBuffer(output));
    CopySampleProperties(output.Get(), input);
    return S_OK;
}

HRESULT CZEPH_J2K_DECODER::ProcessFrame(IMediaSample* input, IMediaSample* output) {
    return ShouldSkipFrame(input) ? S_FALSE : TimedTransform(input, output);
}

// Times in milliseconds become units of 100 ns: an average of 160000 and a new time of 32 ms give
// 32 * 625 + 15 * 10000 = 170000. The lock is taken only after Transform, so that workers can
// decode side by side. DWORD subtraction stays right when the timer wraps.
HRESULT CZEPH_J2K_DECODER::TimedTransform(IMediaSample* input, IMediaSample* output) {
    constexpr int kWeight = 16;  // The newest frame is a sixteenth of the average.
    const DWORD start = timeGetTime();
    const HRESULT result = Transform(input, output);
    const DWORD elapsed = timeGetTime() - start;

    CAutoLock lock(QualityLock());
    quality_.LastDecodeMilliseconds = elapsed;
    quality_.AverageDecodeTime = std::int64_t{elapsed} * (kUnitsPerMillisecond / kWeight) +
                                 (kWeight - 1) * (quality_.AverageDecodeTime / kWeight);
    return result;
}

HRESULT CZEPH_J2K_DECODER::Transform(IMediaSample* input, IMediaSample* output) {
    if (!input || !output) return S_FALSE;
    output->SetDiscontinuity(input->IsDiscontinuity() == S_OK);
    const std::span<const BYTE> data = SampleData(input);
    const std::span<BYTE> bitmap = SampleBuffer(output);
    const std::size_t skipped = IsMjp2Iso ? kBoxHeaderSize : 0;
    // There must be at least one byte after the box header, or the index into data below would be
    // out of range.
    if (data.size() <= skipped || std::cmp_less(bitmap.size(), OutputImageSize)) return S_FALSE;

    // Several workers may be here at once, so each puts its byte count into its own copy of the
    // parameters.
    j2k::J2kFrameParams params = FrameParams;
    params.ByteCount = static_cast<std::int32_t>(data.size() - skipped);
    const bool decoded = guard_.Run([&] {
        return j2k::DecodeImage(&data[skipped], bitmap.data(), &params, &StreamInfo) ==
               j2k::J2kStatus::Ok;
    });
    if (!decoded) return S_FALSE;
    output->SetActualDataLength(OutputImageSize);
    return S_OK;
}

HRESULT CZEPH_J2K_DECODER::AlterQuality(const Quality& quality) {
    constexpr std::int32_t kLatenessCap = 300'000'000;
    CAutoLock lock(QualityLock());
    quality_.Lateness =
        quality_.Lateness > kLatenessCap ? kLatenessCap : static_cast<std::int32_t>(quality.Late);
    // The next frame's duration is then measured from the time stamp of this message.
    PreviousStopTime = quality.TimeStamp;
    return E_FAIL;  // The source may be able to do more about it.
}

// A stated time that is too short leaves the earlier one in place, and the default applies only if
// there has been none.
void CZEPH_J2K_DECODER::SetDefaultFrameTime(REFERENCE_TIME stated) {
    if (stated > kShortestFrameTime) FrameTime = stated;
    if (FrameTime <= 0) FrameTime = kDefaultFrameTime;
}

// Call under the quality lock, once per frame, since each call moves the previous stop time. Stops
// at 400000 and 800000 give 400000. A negative or tiny difference, as after a jump backwards,
// gives way to the default frame time.
std::int32_t CZEPH_J2K_DECODER::TakeFrameDuration(REFERENCE_TIME start, REFERENCE_TIME stop) {
    const REFERENCE_TIME previous = std::exchange(PreviousStopTime, stop);
    const bool known =
        previous != kNoTime && previous != std::numeric_limits<REFERENCE_TIME>::max();
    const std::int32_t duration = Low32OfDifference(stop, known ? previous : start);
    return duration < kShortestFrameTime ? static_cast<std::int32_t>(FrameTime) : duration;
}

bool CZEPH_J2K_DECODER::ShouldSkipFrame(IMediaSample* sample) {
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    // A sample with a start but no stop time returns a different success code, so it also counts
    // as having no time stamps.
    if (sample->GetTime(&start, &stop) != S_OK) {
        Trace("\n Don't skip frames with no timestamps");
        return false;
    }
    {
        CAutoLock lock(QualityLock());
        const std::int32_t duration = TakeFrameDuration(start, stop);
        // The order matters. A key frame first ends the current skipping, then the lateness is
        // judged afresh, so a key frame can be skipped too. The count goes up last, so that it is
        // 0 when a key frame is judged.
        LearnKeyFramePeriod(quality_, sample->IsSyncPoint() == S_OK);
        if (IsWorthSkipping(quality_, duration)) quality_.Skipping = true;
        ++quality_.FramesSinceKeyFrame;
        if (!quality_.Skipping) return false;
        // Each skipped frame makes up its own duration. If every frame is a key frame of 40 ms and
        // decoding is slow enough, a lateness of 100 ms falls to 60 and then 20, and the third
        // frame is decoded.
        quality_.Lateness = Low32OfDifference(quality_.Lateness, duration);
    }
    NoteDroppedFrame();
    return true;
}
