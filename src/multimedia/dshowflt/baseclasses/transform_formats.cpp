// How a transform filter keeps its two media types in agreement, when stopped and in mid-stream.
#include "src/multimedia/dshowflt/baseclasses/media/media_sample.h"
#include "src/multimedia/dshowflt/baseclasses/media/video_format.h"
#include "src/multimedia/dshowflt/baseclasses/transform_filter.h"

namespace {

// Stricter than equality, for which a block that only gains extra data has not changed.
bool IsIdentical(const CMediaType& a, const CMediaType& b) {
    return a == b && FormatBlocksEqual(a.cbFormat, a.pbFormat, b.cbFormat, b.pbFormat);
}

// A bitmap that is wider than the frames shows them properly only if it says where they end.
bool ShowsSameWidth(const CMediaType& input, const CMediaType& output) {
    VideoFormatInfo from;
    VideoFormatInfo to;
    // Types that cannot both be read as video formats have no widths to compare, and pass.
    if (!GetVideoFormatInfo(input, from) || !GetVideoFormatInfo(output, to)) return true;
    // Input frames 720 wide suit a bitmap 720 wide, or one 768 wide whose target rectangle ends at
    // 720; a bitmap of 768 whose target ends at 768 is refused.
    return from.Header->biWidth == to.Header->biWidth || from.Header->biWidth == to.Target->right;
}

}  // namespace

HRESULT CTransformFilter::GetMediaType(int position, CMediaType& type) {
    if (!input_.IsConnected()) return E_UNEXPECTED;
    if (position < 0) return E_INVALIDARG;
    return BuildOutputType(input_.CurrentMediaType(), position, type);
}

HRESULT CTransformFilter::SetMediaType(PIN_DIRECTION direction, const CMediaType& type) {
    if (direction == PINDIR_OUTPUT) {
        // The pins have just agreed on this type, so it is neither out of date nor news to the
        // downstream pin.
        outputTypeStale_ = announceOutputType_ = false;
        PrepareFrames();
        return S_OK;
    }
    AdoptInputType(type);
    // Set before the reconnection, which clears it by setting the output's type. If no
    // reconnection comes about, it stays set and SettleOutputType does the work.
    outputTypeStale_ = true;
    CMediaType output;
    if (const auto peer = output_.GetConnected(); peer && GetMediaType(0, output) == S_OK) {
        ReconnectPin(peer.Get(), &output);
    }
    return S_OK;
}

HRESULT CTransformFilter::FindOutputTypeFor(const CMediaType& input, CMediaType& output) {
    output = output_.CurrentMediaType();
    const bool stays = CanWrite(input, output) && ShowsSameWidth(input, output);
    if (!stays) {
        const auto peer = output_.GetConnected();
        // Just the first output type for the new input is tried, and the downstream pin must agree
        // to it here, since no reconnection will ask it.
        if (!peer || BuildOutputType(input, 0, output) != S_OK || !CanWrite(input, output) ||
            peer->QueryAccept(&output) != S_OK) {
            return VFW_E_TYPE_NOT_ACCEPTED;
        }
    }
    // The buffers agreed at connection stay in use, so a type that needs larger ones is refused,
    // even the current one.
    if (OutputBufferSize(input, output) > output_.BufferSize()) return VFW_E_TYPE_NOT_ACCEPTED;
    return stays ? S_OK : S_FALSE;
}

HRESULT CTransformFilter::SettleOutputType() {
    const CMediaType input = input_.CurrentMediaType();
    // CanWrite alone would miss a wrong width or a buffer that is too small, so a stale type goes
    // through the full test even if it can be written.
    if (outputTypeStale_ || !CanWrite(input, output_.CurrentMediaType())) {
        CMediaType output;
        const HRESULT hr = FindOutputTypeFor(input, output);
        RETURN_IF_FAILED(hr);
        RETURN_IF_FAILED(output_.SetCurrentMediaType(output));
        // Added to the flag rather than assigned, as an earlier change may still await a delivered
        // frame.
        announceOutputType_ |= hr == S_FALSE;
        outputTypeStale_ = false;
    }
    PrepareFrames();
    return S_OK;
}

HRESULT CTransformFilter::FollowInputType(IMediaSample* input) {
    const UniqueMediaType attached = AttachedMediaType(input);
    if (!attached) return S_FALSE;
    const CMediaType type(*attached.Get());
    if (IsIdentical(type, input_.CurrentMediaType())) return S_OK;

    // Frames received under the old type must leave before the types change beneath them.
    FinishFramesInFlight();
    // In mid-stream this also tries FindOutputTypeFor, so an input that the output cannot follow
    // is refused while the current types still stand.
    HRESULT hr = input_.CheckMediaType(type) == S_OK ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    if (SUCCEEDED(hr)) hr = input_.SetCurrentMediaType(type);
    if (SUCCEEDED(hr)) {
        AdoptInputType(type);
        outputTypeStale_ = true;
        hr = SettleOutputType();
    }
    return FAILED(hr) ? AbortStream(hr) : S_OK;
}

HRESULT CTransformFilter::FollowOutputType(IMediaSample* output) {
    const UniqueMediaType attached = AttachedMediaType(output);
    if (!attached) return S_FALSE;
    const CMediaType type(*attached.Get());
    if (IsIdentical(type, output_.CurrentMediaType())) return S_OK;

    FinishFramesInFlight();
    const HRESULT hr = CanWrite(input_.CurrentMediaType(), type) ? output_.SetCurrentMediaType(type)
                                                                 : VFW_E_TYPE_NOT_ACCEPTED;
    if (FAILED(hr)) return AbortStream(hr);
    // The sample that brought the type may yet be dropped.
    announceOutputType_ = true;
    PrepareFrames();
    return S_OK;
}

HRESULT CTransformFilter::DeliverOutput(IMediaSample* output) {
    if (announceOutputType_) {
        CMediaType type = output_.CurrentMediaType();
        RETURN_IF_FAILED(output->SetMediaType(&type));
    }
    const HRESULT hr = output_.Deliver(output);
    // Any other result keeps the flag, so that the next frame carries the type again.
    if (hr == S_OK) announceOutputType_ = false;
    return hr;
}

HRESULT CTransformFilter::AbortStream(HRESULT hr) {
    ClearErrors();
    return NotifyGraphOnError(hr);
}
