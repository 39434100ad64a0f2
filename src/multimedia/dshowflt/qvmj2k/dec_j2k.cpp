// The decoder's creation and its media types.
#include "src/multimedia/dshowflt/qvmj2k/dec_j2k.h"

#include <utility>

#include "src/multimedia/dshowflt/baseclasses/server/class_factory.h"
#include "src/multimedia/dshowflt/qvmj2k/boxes/box_reader.h"
#include "src/multimedia/dshowflt/qvmj2k/formats/bitmap_size.h"
#include "src/multimedia/dshowflt/qvmj2k/formats/decoder_formats.h"
#include "src/multimedia/dshowflt/qvmj2k/qvmj2k.h"

namespace {

// Types of the wrong kind give E_INVALIDARG, as does a 24-bit source with a 32-bit target. Types
// that are valid but do not fit together give E_FAIL. The image size is signed and the sample size
// unsigned, so cmp_less_equal compares them by value.
HRESULT CheckTypes(const CMediaType& input, const CMediaType& output, bool mayBeWider) {
    const BITMAPINFOHEADER* from = GetVideoBitmapHeader(input);
    const BITMAPINFOHEADER* to = GetVideoBitmapHeader(output);
    if (!from || !to || !IsDecoderInputType(input) || output.formattype != FORMAT_VideoInfo ||
        (from->biBitCount == 24 && to->biBitCount == 32)) {
        return E_INVALIDARG;
    }
    const bool acceptable = IsDecoderOutputSubtype(output.subtype) && CanDecodeTo(input, output) &&
                            (mayBeWider || from->biWidth == to->biWidth) &&
                            std::cmp_less_equal(DibSize(*to), output.GetSampleSize());
    return acceptable ? S_OK : E_FAIL;
}

}  // namespace

CUnknown* CZEPH_J2K_DECODER::CreateInstance(IUnknown* outer, HRESULT* hr) {
    return CreateNew<CZEPH_J2K_DECODER>(hr, outer);
}

CZEPH_J2K_DECODER::CZEPH_J2K_DECODER(IUnknown* outer)
    : J2kFilter(outer, CLSID_ZPMJ2KDecoder, CLSID_ZPMJ2KDecoderPage) {}

HRESULT CZEPH_J2K_DECODER::CheckInputType(const CMediaType& type) {
    if (!IsDecoderInputType(type)) return TraceHResult(E_INVALIDARG, __LINE__, __FILE__);
    // A new input type while the output is connected may bring a width that the output does not
    // have yet. The flag makes CheckTransform accept the difference.
    if (Output().IsConnected()) InputRetyped = true;
    return S_OK;
}

HRESULT CZEPH_J2K_DECODER::CheckTransform(const CMediaType& input, const CMediaType& output) {
    const HRESULT hr = CheckTypes(input, output, InputRetyped);
    return FAILED(hr) ? TraceHResult(hr, __LINE__, __FILE__) : hr;
}

bool CZEPH_J2K_DECODER::CanWrite(const CMediaType& input, const CMediaType& output) {
    return IsDecoderInputType(input) && CanDecodeTo(input, output);
}

HRESULT CZEPH_J2K_DECODER::BuildOutputType(const CMediaType& input, int position,
                                           CMediaType& output) {
    if (!IsDecoderInputType(input)) return TraceHResult(E_UNEXPECTED, __LINE__, __FILE__);
    return BuildDecoderOutputType(input, position, output);
}

// The size follows from the output type alone, and an invalid format yields 0.
LONG CZEPH_J2K_DECODER::OutputBufferSize(const CMediaType&, const CMediaType& output) {
    const VIDEOINFOHEADER* format = ValidVideoInfo(output);
    return format ? DibSize(format->bmiHeader) : 0;
}

void CZEPH_J2K_DECODER::AdoptInputType(const CMediaType& type) {
    // More than a Reset, which would keep the colour space of the stream before.
    StreamInfo = {};
    ExtraData.Clear();
    const std::span<const BYTE> boxes = HeaderBoxesOf(type);
    // Without header boxes the stream keeps the default description set above.
    if (boxes.empty()) return;
    ExtraData.Assign(boxes.data(), static_cast<std::uint32_t>(boxes.size()));
    // The status is not needed: a failed walk leaves what it had read up to then, and the frames
    // are decoded with that.
    BoxReader(Trace).ReadStreamInfo(ExtraData, &StreamInfo);
}

void CZEPH_J2K_DECODER::PrepareFrames() {
    constexpr std::int32_t kCpuLevel = 2;
    const CMediaType input = Input().CurrentMediaType();
    const CMediaType output = Output().CurrentMediaType();
    // Cleared first, so that an early return leaves no parameters of the previous types behind.
    FrameParams = {};
    if (!CanWrite(input, output)) return;  // Out of memory; the codec refuses an empty bitmap.

    const VIDEOINFOHEADER& format = *ValidVideoInfo(output);
    const BITMAPINFOHEADER& bitmap = format.bmiHeader;
    const bool uyvy = output.subtype == MEDIASUBTYPE_UYVY;
    // In a DIB the sign of the height gives the row order: positive is bottom-up, negative
    // top-down. For these two subtypes the sign carries no such meaning, so the plain number of
    // rows is passed. For the others biHeight goes through with its sign.
    const bool alwaysTopDown = uyvy || output.subtype == MEDIASUBTYPE_ZGRY;
    FrameParams = {
        .Stride = DibStride(bitmap),
        .Width = ValidVideoInfo(input)->bmiHeader.biWidth,
        .Height = alwaysTopDown ? static_cast<LONG>(BitmapRows(bitmap)) : bitmap.biHeight,
        .OutputFourCC = uyvy ? j2k::kFourCCUyvy : 0,
        .CpuLevel = kCpuLevel,
    };
    // Transform compares this with the size of each output buffer before decoding, and reports it
    // as the length of the data.
    OutputImageSize = DibSize(bitmap);
    IsMjp2Iso = input.subtype == MEDIASUBTYPE_MJP2_ISO;

    // FrameTime and PreviousStopTime are shared with the quality messages, which may arrive on
    // another thread.
    CAutoLock lock(QualityLock());
    SetDefaultFrameTime(format.AvgTimePerFrame);
    // With no previous stop time, the first frame's duration is measured from its own start.
    PreviousStopTime = kNoTime;
}
