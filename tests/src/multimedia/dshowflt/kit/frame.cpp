#include "tests/src/multimedia/dshowflt/kit/frame.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "src/multimedia/dshowflt/baseclasses/media/media_sample.h"

Frame Frame::Read(IMediaSample* sample) {
    const std::span<const BYTE> data = SampleData(sample);
    Frame frame{.Data = Bytes(data.begin(), data.end()),
                .SyncPoint = sample->IsSyncPoint() == S_OK,
                .Discontinuity = sample->IsDiscontinuity() == S_OK,
                .Preroll = sample->IsPreroll() == S_OK};
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    const HRESULT timed = sample->GetTime(&start, &stop);
    if (SUCCEEDED(timed)) frame.Start = start;
    if (timed == S_OK) frame.Stop = stop;
    if (const UniqueMediaType type = AttachedMediaType(sample)) frame.Type = *type.Get();
    return frame;
}

void Frame::WriteTo(IMediaSample* sample) const {
    const std::span<BYTE> buffer = SampleBuffer(sample);
    const std::size_t length = std::min(buffer.size(), Data.size());
    std::copy_n(Data.begin(), length, buffer.begin());
    sample->SetActualDataLength(static_cast<LONG>(length));
    REFERENCE_TIME start = Start.value_or(0);
    REFERENCE_TIME stop = Stop.value_or(0);
    sample->SetTime(Start ? &start : nullptr, Stop ? &stop : nullptr);
    sample->SetSyncPoint(SyncPoint);
    sample->SetDiscontinuity(Discontinuity);
    sample->SetPreroll(Preroll);
    if (auto type = Type) sample->SetMediaType(&*type);
}

CMediaType VideoType(REFGUID subtype, LONG width, LONG height, WORD bits,
                     std::span<const BYTE> extra) {
    CMediaType type;
    type.majortype = MEDIATYPE_Video;
    type.subtype = subtype;
    type.formattype = FORMAT_VideoInfo;
    BYTE* block =
        type.AllocFormatBuffer(static_cast<ULONG>(sizeof(VIDEOINFOHEADER) + extra.size()));
    std::ranges::copy(extra, block + sizeof(VIDEOINFOHEADER));
    VideoInfo(type).AvgTimePerFrame = kFrameTime;
    BITMAPINFOHEADER& header = VideoInfo(type).bmiHeader;
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bits;
    header.biCompression = subtype == FourCCSubtype(subtype.Data1) ? subtype.Data1 : BI_RGB;
    header.biSizeImage =
        static_cast<DWORD>((LONGLONG{width} * bits + 31) / 32 * 4 * std::abs(height));
    type.SetSampleSize(header.biSizeImage);
    return type;
}

std::vector<int> Range(int first, int end) {
    std::vector<int> numbers(end - first);
    std::iota(numbers.begin(), numbers.end(), first);
    return numbers;
}
