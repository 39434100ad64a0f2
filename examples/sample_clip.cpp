/*
 * Draws synthetic frames and writes them as an uncompressed AVI clip or a single BMP picture. Both
 * formats take their bitmap header from the same helper, and structures reach the stream as their
 * raw bytes in memory. Chunks nest through callbacks: a chunk's body runs between a provisional
 * length and its correction, so the stream must be seekable. Frames are drawn one at a time during
 * writing, so the clip is never held whole in memory.
 */
#include "examples/sample_clip.h"

#include <vfw.h>

#include <cmath>
#include <fstream>

namespace {

constexpr int kFrameRate = 25;

int StrideOf(int width) {
    // Width 5 gives 15 + 3 = 18, and clearing the two low bits leaves 16.
    return (width * 3 + 3) & ~3;
}

BITMAPINFOHEADER BitmapHeader(int width, int height) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biSizeImage = StrideOf(width) * std::abs(height);
    return header;
}

// The fold writes the records in argument order with nothing between them, so a record's in-memory
// layout must equal its file layout.
template <class... Records>
void Write(std::ostream& file, const Records&... records) {
    (file.write(reinterpret_cast<const char*>(&records), sizeof records), ...);
}

void WritePixels(std::ostream& file, std::span<const BYTE> pixels) {
    file.write(reinterpret_cast<const char*>(pixels.data()), pixels.size());
}

// A RIFF chunk: its name, its length, and whatever `writeContent` writes.
template <class Content>
void WriteChunk(std::ostream& file, FOURCC name, Content writeContent) {
    Write(file, name, DWORD{0});
    const std::streamoff start = file.tellp();
    writeContent();
    const std::streamoff end = file.tellp();
    // `start` lies just past the length field, so the name and the length itself are not counted.
    // Nothing pads an odd length to RIFF's two-byte alignment, so contents must be even.
    Write(file.seekp(start - sizeof(DWORD)), static_cast<DWORD>(end - start));
    // Returns to the end, or the next chunk would overwrite this one's content.
    file.seekp(end);
}

void WriteAviHeaders(std::ostream& file, const BITMAPINFOHEADER& format, int frames) {
    MainAVIHeader clip{};
    clip.dwMicroSecPerFrame = 1'000'000 / kFrameRate;
    clip.dwFlags = AVIF_HASINDEX;
    clip.dwTotalFrames = frames;
    clip.dwStreams = 1;
    clip.dwWidth = format.biWidth;
    clip.dwHeight = format.biHeight;

    AVIStreamHeader stream{};
    stream.fccType = streamtypeVIDEO;
    stream.dwScale = 1;
    stream.dwRate = kFrameRate;
    stream.dwLength = frames;
    stream.dwSuggestedBufferSize = format.biSizeImage;

    Write(file, listtypeAVIHEADER);
    WriteChunk(file, ckidAVIMAINHDR, [&] { Write(file, clip); });
    WriteChunk(file, FOURCC_LIST, [&] {
        Write(file, listtypeSTREAMHEADER);
        WriteChunk(file, ckidSTREAMHEADER, [&] { Write(file, stream); });
        WriteChunk(file, ckidSTREAMFORMAT, [&] { Write(file, format); });
    });
}

}  // namespace

// Smooth gradients for the wavelet to like, and moving rings that get finer until it does not.
std::vector<BYTE> DrawSampleFrame(int width, int height, int index) {
    std::vector<BYTE> frame(StrideOf(width) * height);
    const float centreX = width * (0.5f + 0.2f * std::sin(index * 0.1f));
    for (int y = 0; y < height; ++y) {
        BYTE* pixel = &frame[y * StrideOf(width)];
        for (int x = 0; x < width; ++x) {
            const float radius = std::hypot(x - centreX, y - height * 0.5f) / height;
            // The phase grows with the squared radius, so rings narrow outwards, to 144 radians at
            // the 0.4 limit.
            const float rings = radius < 0.4f ? 50 * std::cos(radius * radius * 900) : 0;
            // Blue, green, red. Shades span 0 to 150 and rings add at most 50 either way, so sums
            // stay within 2 to 252 and never wrap.
            for (const int shade : {150 - 140 * y / height, 140 * y / height, 150 * x / width}) {
                *pixel++ = static_cast<BYTE>(52 + shade + rings);
            }
        }
    }
    return frame;
}

bool WriteSampleClip(const std::filesystem::path& path, int width, int height, int frames) {
    constexpr FOURCC kFrameChunk = mmioFOURCC('0', '0', 'd', 'b');
    const BITMAPINFOHEADER format = BitmapHeader(width, height);
    std::ofstream file(path, std::ios::binary);

    WriteChunk(file, FOURCC_RIFF, [&] {
        Write(file, formtypeAVI);
        WriteChunk(file, FOURCC_LIST, [&] { WriteAviHeaders(file, format, frames); });
        WriteChunk(file, FOURCC_LIST, [&] {
            Write(file, listtypeAVIMOVIE);
            for (int i = 0; i < frames; ++i) {
                WriteChunk(file, kFrameChunk,
                           [&] { WritePixels(file, DrawSampleFrame(width, height, i)); });
            }
        });
        WriteChunk(file, ckidAVINEWINDEX, [&] {
            const DWORD chunkSize = 2 * sizeof(DWORD) + format.biSizeImage;
            // Offsets count from the list type, hence the start at 4. A 4 x 2 frame has 24 bytes
            // of pixels and a 32-byte chunk: 4, 36, 68.
            for (DWORD i = 0, offset = sizeof(FOURCC); i < DWORD(frames);
                 ++i, offset += chunkSize) {
                Write(file, AVIINDEXENTRY{kFrameChunk, AVIIF_KEYFRAME, offset, format.biSizeImage});
            }
        });
    });
    // A failed open or write leaves the stream in a failed state, so this one test covers them
    // all.
    return file.flush().good();
}

bool WritePicture(const std::filesystem::path& path, int width, int height,
                  std::span<const BYTE> pixels) {
    BITMAPFILEHEADER header{};
    header.bfType = MAKEWORD('B', 'M');
    // The pixels follow both headers directly, at 14 + 40 = 54.
    header.bfOffBits = sizeof header + sizeof(BITMAPINFOHEADER);
    header.bfSize = header.bfOffBits + pixels.size();
    std::ofstream file(path, std::ios::binary);
    Write(file, header, BitmapHeader(width, height));
    WritePixels(file, pixels);
    return file.flush().good();
}
