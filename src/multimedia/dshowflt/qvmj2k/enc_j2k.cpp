/*
 * Negotiates media types for the encoder and turns single samples into codestreams.
 * CheckInputType, BuildOutputType and CheckTransform settle the types and leave most format rules
 * to the encoder_formats functions. PrepareEncoderParams derives FrameParams from the current
 * input type and the settings; Transform takes a copy of it for each frame. ChooseDelegate picks
 * the worker or the synchronous path for a sample, and the synchronous one first lets go of the
 * frames already under way, so that output keeps the order of input.
 */
#include "src/multimedia/dshowflt/qvmj2k/enc_j2k.h"

#include <cstdlib>
#include <utility>

#include "src/multimedia/dshowflt/baseclasses/server/class_factory.h"
#include "src/multimedia/dshowflt/qvmj2k/formats/bitmap_size.h"
#include "src/multimedia/dshowflt/qvmj2k/formats/encoder_formats.h"

namespace {

// Gives a refusal one return statement: the reason goes to the trace, the code back to the caller.
HRESULT Refuse(const char* reason, HRESULT hr) {
    Trace("%s", reason);
    return hr;
}

}  // namespace

CUnknown* CZEPH_J2K_ENCODER::CreateInstance(IUnknown* outer, HRESULT* hr) {
    return CreateNew<CZEPH_J2K_ENCODER>(hr, outer);
}

CZEPH_J2K_ENCODER::CZEPH_J2K_ENCODER(IUnknown* outer)
    : J2kFilter(outer, CLSID_ZPMJ2KEncoder, CLSID_ZPMJ2KEncoderPage) {}

HRESULT CZEPH_J2K_ENCODER::NonDelegatingQueryInterface(REFIID iid, void** out) {
    // Only E_NOINTERFACE passes the request on to the base class; success and other errors from
    // the control interfaces are final.
    const HRESULT hr = QueryControlInterface(iid, out);
    return hr == E_NOINTERFACE ? J2kFilter::NonDelegatingQueryInterface(iid, out) : hr;
}

HRESULT CZEPH_J2K_ENCODER::CheckInputType(const CMediaType& type) {
    if (!IsEncoderInputType(type)) return TraceHResult(E_INVALIDARG, __LINE__, __FILE__);
    // Has to follow the test above, since it reads the video header without checking that there is
    // one.
    if (!HasAcceptablePalette(type)) {
        return Refuse(" not a gray scale oredered pallete ", E_INVALIDARG);
    }
    if (Output().IsConnected()) {
        Trace(" if( m_pOutput->IsConnected() ) ");
        // From here on CheckTransform no longer compares the input with the output type, which was
        // agreed for an earlier input.
        InputRetyped = true;
    }
    return S_OK;
}

HRESULT CZEPH_J2K_ENCODER::CheckTransform(const CMediaType& input, const CMediaType& output) {
    Trace("\n CheckTransfrom() ");
    if (output.formattype != FORMAT_VideoInfo || output.majortype != MEDIATYPE_Video) {
        return E_INVALIDARG;
    }
    // The exact block size and the input test come before the headers are read below, so both
    // references point at whole headers.
    if (output.subtype != MEDIASUBTYPE_ZJ2K ||
        FormatBlock(output).size() != sizeof(EncoderOutputFormat) || !IsEncoderInputType(input)) {
        return E_FAIL;
    }
    // Should the sizes still differ when streaming starts, the output type is put right then.
    if (InputRetyped) return S_OK;
    const BITMAPINFOHEADER& from = *GetVideoBitmapHeader(input);
    const BITMAPINFOHEADER& to = *GetVideoBitmapHeader(output);
    if (from.biWidth != to.biWidth) {
        return Refuse(" if( pbih_In->biWidth != pbih_Out->biWidth )", E_FAIL);
    }
    // Signed heights are compared, so a bottom-up 480 does not match a top-down -480.
    if (from.biHeight != to.biHeight) {
        return Refuse(" if( pbih_In->biHeight != pbih_Out->biHeight )", E_FAIL);
    }
    // Repeats the size comparison, but adds the bit count and the validity of the output header.
    // The separate tests above let the trace name the mismatch.
    return CanEncodeTo(input, output) ? S_OK : E_FAIL;
}

HRESULT CZEPH_J2K_ENCODER::GetMediaType(int position, CMediaType& type) {
    Trace("\n GetMediaType() ");
    // Enumeration starts at position 0, so the parameters are refreshed once for a run through the
    // types.
    if (position == 0) PrepareEncoderParams();
    return J2kFilter::GetMediaType(position, type);
}

HRESULT CZEPH_J2K_ENCODER::SetMediaType(PIN_DIRECTION direction, const CMediaType& type) {
    Trace("\n SetMediaType() ");
    return J2kFilter::SetMediaType(direction, type);
}

HRESULT CZEPH_J2K_ENCODER::DecideBufferSize(IMemAllocator* allocator,
                                            ALLOCATOR_PROPERTIES& request) {
    Trace("\n DecideBufferSize() ");
    return J2kFilter::DecideBufferSize(allocator, request);
}

bool CZEPH_J2K_ENCODER::CanWrite(const CMediaType& input, const CMediaType& output) {
    return IsEncoderInputType(input) && CanEncodeTo(input, output);
}

HRESULT CZEPH_J2K_ENCODER::BuildOutputType(const CMediaType& input, int position,
                                           CMediaType& output) {
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    if (!IsEncoderInputType(input)) return E_UNEXPECTED;
    return BuildEncoderOutputType(input, Settings(), output);
}

LONG CZEPH_J2K_ENCODER::OutputBufferSize(const CMediaType& input, const CMediaType&) {
    // The guard matters because EncoderBufferSize reads the header unchecked; an unsuitable input
    // yields 0 instead.
    return IsEncoderInputType(input) ? EncoderBufferSize(input) : 0;
}

void CZEPH_J2K_ENCODER::PrepareEncoderParams() {
    // Held throughout, lest a host's thread store what it made of a type that has since changed.
    CAutoLock lock(ProcessorLock());
    const CMediaType input = Input().CurrentMediaType();
    // Without a usable input type the earlier FrameParams and input information stay in force.
    if (!IsEncoderInputType(input)) return;
    FrameParams.Set(EncoderFrameParams(input, Settings()));
    const VIDEOINFOHEADER& format = *ValidVideoInfo(input);
    SetInputInfo({format.dwBitRate, static_cast<std::uint32_t>(format.AvgTimePerFrame),
                  format.bmiHeader.biWidth, format.bmiHeader.biHeight,
                  format.bmiHeader.biBitCount});
}

// A paused graph waits for a frame, which the workers would hold back until the next one arrives.
auto CZEPH_J2K_ENCODER::ChooseDelegate(IMediaSample* sample) -> DelegateSlot {
    const bool paused = CBaseFilter::State() == State_Paused;
    return paused || !IsMediaStreamSample(sample) ? kSyncDelegate : kWorkerDelegate;
}

HRESULT CZEPH_J2K_ENCODER::AsyncReceive(IMediaSample* sample) {
    TraceReceive(" A Receive()", CBaseFilter::State(), sample);
    return J2kFilter::AsyncReceive(sample);
}

HRESULT CZEPH_J2K_ENCODER::SyncReceive(IMediaSample* sample) {
    TraceReceive(" S Receive()", CBaseFilter::State(), sample);
    // Anything but S_OK ends the call here, S_FALSE included, before this sample is touched.
    if (const HRESULT hr = DeliverEarlierFrames(); hr != S_OK) return hr;
    // Samples outside the media stream hold no bitmap to encode and go downstream as they are,
    // still in their place in the order.
    if (!IsMediaStreamSample(sample)) return Output().Deliver(sample);

    ComPtr<IMediaSample> output;
    RETURN_IF_FAILED(InitializeOutputSample(sample, output));
    RETURN_IF_FAILED(FollowOutputType(output.Get()));
    // Transform's result goes to DeliverFrame even when the frame failed, so the skipping of a
    // frame is handled there and not here.
    return OnError(DeliverFrame(output.Get(), Transform(sample, output.Get())));
}

HRESULT CZEPH_J2K_ENCODER::DeliverFrame(IMediaSample* output, HRESULT result) {
    // Only a coded frame clears the mark; S_FALSE from Transform leaves it to the base class.
    if (output && result == S_OK) m_bSampleSkipped = false;
    return J2kFilter::DeliverFrame(output, result);
}

HRESULT CZEPH_J2K_ENCODER::Transform(IMediaSample* input, IMediaSample* output) {
    Trace("\n Transform()");
    const std::span<const BYTE> bitmap = SampleData(input);
    const std::span<BYTE> buffer = SampleBuffer(output);
    // A private copy, because the codec takes ByteCount as the target and the same field is read
    // afterwards as the length written. Sharing it would let one frame's length become the next
    // one's target.
    j2k::J2kFrameParams params = FrameParams.Get();
    // A sample shorter than the bitmap would be read past its end. At 640 by 480 and 24 bits the
    // stride is 1920, so 921,600 bytes are needed. The absolute value covers top-down bitmaps,
    // whose height is negative.
    const bool whole =
        std::cmp_greater_equal(bitmap.size(), params.Stride * std::abs(params.Height));
    // False for a short sample, a codec error or a processor fault; the three are treated alike,
    // as a dropped frame.
    const bool encoded = whole && guard_.Run([&] {
        return j2k::EncodeImage(bitmap.data(), buffer, &params) == j2k::J2kStatus::Ok;
    });
    output->SetActualDataLength(encoded ? params.ByteCount : 0);
    if (!encoded) return S_FALSE;
    // Frames are coded independently, so decoding can start at any of them.
    output->SetSyncPoint(TRUE);
    return S_OK;
}
