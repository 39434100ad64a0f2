// Input types as sources send them, and types whose bitmap header contradicts the rest of the type,
// offered to both filters when they connect and in mid-stream.
#include <cstddef>

#include "src/multimedia/dshowflt/common/video/pixel_format.h"
#include "tests/src/multimedia/dshowflt/qvmj2k/filters/filter_graph.h"

namespace {

// Returns a writable header even from a const type, because the format block lies behind a
// pointer.
BITMAPINFOHEADER& Header(const CMediaType& type) {
    return VideoInfo(type).bmiHeader;
}
// Counts rows without the sign of biHeight, which only tells their order.
LONG Rows(const CMediaType& type) {
    return static_cast<LONG>(BitmapRows(Header(type)));
}

// A longer block, whose bytes past the old end are zero.
void Grow(CMediaType& type, std::size_t length) {
    // Goes through a buffer of its own, since SetFormat reads `length` bytes and the old block has
    // only cbFormat of them.
    Bytes block(type.pbFormat, type.pbFormat + type.cbFormat);
    block.resize(length);
    type.SetFormat(block.data(), static_cast<ULONG>(length));
}

// A bitmap header of a later version, which reaches past the VIDEOINFOHEADER.
void Lengthen(CMediaType& type, DWORD headerSize) {
    // The header starts at byte 48, so a version 4 header of 108 bytes needs a block of 156. The
    // block grows first: the header is looked up again afterwards, as SetFormat may have moved it.
    Grow(type, offsetof(VIDEOINFOHEADER, bmiHeader) + headerSize);
    Header(type).biSize = headerSize;
}

// As some encoders write the size of the pixels into AVI files, without the padding of the rows.
void Unpad(CMediaType& type) {
    const BITMAPINFOHEADER& header = Header(type);
    // For the decoder's 67x45 at 24 bits this is 67 * 45 * 3 = 9045, where rows padded to 204
    // bytes would make 9180. The encoder's rows of 64 pixels take 192 bytes and need no padding,
    // so there the size is 9216 either way.
    Header(type).biSizeImage = header.biWidth * Rows(type) * header.biBitCount / 8;
}

// One way to alter a valid type, and whether a filter must still take it. The same verdict holds
// when connecting and in mid-stream. Apply is a plain function pointer, so the lambdas in the
// tables cannot capture anything.
struct Change {
    const char* Name;
    void (*Apply)(CMediaType& type);
    bool Accepted;
};

// What real sources send, and then what no picture can be.
const Change kChanges[] = {
    {"none", [](CMediaType&) {}, true},
    {"no image size", [](CMediaType& type) { Header(type).biSizeImage = 0; }, true},
    {"an unpadded image size", Unpad, true},
    {"no sample size", [](CMediaType& type) { type.SetSampleSize(0); }, true},
    {"rectangles of the whole picture",
     [](CMediaType& type) {
         VideoInfo(type).rcSource =
             VideoInfo(type).rcTarget = {0, 0, Header(type).biWidth, Rows(type)};
     },
     true},
    {"rectangles within the picture",
     [](CMediaType& type) {
         VideoInfo(type).rcSource = {0, 0, 32, 24};
         // The same 32x24 size as the source, moved by 8 and 4. It must lie within both inputs,
         // 64x48 and 67x45.
         VideoInfo(type).rcTarget = {8, 4, 40, 28};
     },
     true},
    {"a block of a whole VIDEOINFO", [](CMediaType& type) { Grow(type, sizeof(VIDEOINFO)); }, true},
    {"a version 4 header", [](CMediaType& type) { Lengthen(type, sizeof(BITMAPV4HEADER)); }, true},
    {"a version 5 header", [](CMediaType& type) { Lengthen(type, sizeof(BITMAPV5HEADER)); }, true},
    {"a made-up compression", [](CMediaType& type) { Header(type).biCompression = 0xDEADBEEF; },
     false},
    {"the compression of the other filter's input",
     [](CMediaType& type) {
         DWORD& compression = Header(type).biCompression;
         // Serves both filters with one entry: the encoder's BI_RGB turns into 'ZJ2K', and the
         // decoder's 'ZJ2K' into BI_RGB. Data1 of a subtype made from a code is that code.
         compression = compression == BI_RGB ? MEDIASUBTYPE_ZJ2K.Data1 : BI_RGB;
     },
     false},
    {"a header of no size", [](CMediaType& type) { Header(type).biSize = 0; }, false},
    {"a header shorter than its fields", [](CMediaType& type) { Header(type).biSize = 39; }, false},
    {"a header beyond the block", [](CMediaType& type) { Header(type).biSize = 0xFFFFFFFF; },
     false},
    {"a header just beyond the block", [](CMediaType& type) { Header(type).biSize = 41; }, false},
    {"no planes", [](CMediaType& type) { Header(type).biPlanes = 0; }, false},
    {"a source far beyond the picture",
     [](CMediaType& type) {
         VideoInfo(type).rcSource = {0, 0, 100000, 100000};
     },
     false},
    {"a source one row below the picture",
     [](CMediaType& type) {
         // As tall as the picture but one row too low: with 48 rows it spans 1 to 49. A check of
         // the rectangle's height alone would let it through.
         VideoInfo(type).rcSource = {0, 1, 32, Rows(type) + 1};
     },
     false},
    {"a target left of the picture",
     [](CMediaType& type) {
         VideoInfo(type).rcTarget = {-1, 0, 32, 24};
     },
     false},
    {"an inverted target",
     [](CMediaType& type) {
         // Each edge lies within the picture, so only comparing left with right and top with
         // bottom reveals it.
         VideoInfo(type).rcTarget = {32, 24, 0, 0};
     },
     false},
};

// The subtype and code are template arguments, so that each pair becomes a function of its own
// with the signature that Change::Apply needs.
template <const GUID& Subtype, DWORD Compression>
void Relabel(CMediaType& type) {
    type.subtype = Subtype;
    Header(type).biCompression = Compression;
}

// As other encoders write it into AVI files.
template <DWORD Compression>
void AsInAvi(CMediaType& type) {
    Relabel<MEDIASUBTYPE_MJ2C, Compression>(type);
    Unpad(type);
}

// Each of the decoder's subtypes names JPEG 2000 frames, and sources label them with any code of
// that family. A subtype made from a code does not take 0, which would be uncompressed pixels, but
// the ISO subtype alone names its format.
const Change kDecoderChanges[] = {
    {"'MJ2C' as in AVI files", AsInAvi<FourCC("MJ2C")>, true},
    {"'mj2c' as in AVI files", AsInAvi<FourCC("mj2c")>, true},
    {"'MJ2C' with 'mjp2'", Relabel<MEDIASUBTYPE_MJ2C, FourCC("mjp2")>, true},
    {"'ZJ2K' with 'MJ2C'", Relabel<MEDIASUBTYPE_ZJ2K, FourCC("MJ2C")>, true},
    {"ISO 'mjp2' with no compression", Relabel<MEDIASUBTYPE_MJP2_ISO, BI_RGB>, true},
    {"ISO 'mjp2' with 'mjp2'", Relabel<MEDIASUBTYPE_MJP2_ISO, FourCC("mjp2")>, true},
    {"ISO 'mjp2' with its box code read big-endian", Relabel<MEDIASUBTYPE_MJP2_ISO, 0x6D6A7032>,
     true},
    {"ISO 'mjp2' with 'MJ2C'", Relabel<MEDIASUBTYPE_MJP2_ISO, FourCC("MJ2C")>, true},
    {"ISO 'mjp2' with 'mj2c'", Relabel<MEDIASUBTYPE_MJP2_ISO, FourCC("mj2c")>, true},
    {"'MJ2C' with no compression", Relabel<MEDIASUBTYPE_MJ2C, BI_RGB>, false},
    {"ISO 'mjp2' with another codec's code", Relabel<MEDIASUBTYPE_MJP2_ISO, FourCC("MJPG")>, false},
};

struct Input {
    const char* Name;
    // A pointer to a member, since the table exists before any graph does. Each test applies it to
    // its own graph with `.*`.
    IBaseFilter* const FilterGraph::*Filter;
    CMediaType Type;
    LONG BufferSize;
    // Makes the payload for the type it is given, which may be a changed one: a sample of the ISO
    // subtype needs eight bytes of box header before the codestream.
    Frame (*FrameAt)(int index, const CMediaType& type);
    std::span<const Change> OwnChanges;  // Beside kChanges, for the subtypes of this input alone.

    // The shared changes come first, then those that make sense for this input alone.
    std::vector<Change> Changes() const {
        std::vector<Change> changes(std::begin(kChanges), std::end(kChanges));
        changes.insert(changes.end(), OwnChanges.begin(), OwnChanges.end());
        return changes;
    }
};

const Input kInputs[] = {
    {"encoder",
     &FilterGraph::Encoder,
     VideoType(MEDIASUBTYPE_RGB24, 64, 48, 24),
     64 * 48 * 3,
     [](int index, const CMediaType& type) { return NoiseFrame(type, index); },
     {}},
    {"decoder", &FilterGraph::Decoder, VideoType(MEDIASUBTYPE_ZJ2K, 67, 45, 24), kCodedBufferSize,
     [](int index, const CMediaType& type) {
         return Frame::At(index, InSampleOf(type, ReferenceFile("rgb-reversible.j2c")));
     },
     kDecoderChanges},
};

CMediaType Changed(const Input& input, const Change& change) {
    // Works on a copy, since both tests go through kInputs again and again. The changes write
    // through pbFormat, so the copy must have a format block of its own.
    CMediaType type = input.Type;
    change.Apply(type);
    return type;
}

TEST(InputTypes, ThatContradictThemselvesAreRefusedWhenConnecting) {
    for (const Input& input : kInputs) {
        for (const Change& change : input.Changes()) {
            // A new graph for each change, so that no connection or agreed type is left from the
            // case before.
            FilterGraph graph(1);
            graph.AddSource(Changed(input, change), input.BufferSize);
            const HRESULT hr = graph.Graph.Connect({graph.Source, graph.*input.Filter, graph.Sink});
            // Takes anything but S_OK for a refusal, other success codes included.
            EXPECT_EQ(hr == S_OK, change.Accepted) << input.Name << ", " << change.Name;
        }
    }
}

TEST(InputTypes, ThatContradictThemselvesAbortTheStreamThatTheyArriveIn) {
    for (const Input& input : kInputs) {
        for (const Change& change : input.Changes()) {
            SCOPED_TRACE(std::string(input.Name) + ", " + change.Name);
            FilterGraph graph(1);
            graph.AddSource(input.Type, input.BufferSize);
            ASSERT_EQ(graph.RunThrough(graph.*input.Filter), S_OK);
            const CMediaType type = Changed(input, change);
            // The payload is made to fit the changed type, so that a refusal can be put down to
            // the type and not to the data.
            Frame retyped = input.FrameAt(1, type);
            // Attaches the type to the sample itself, which is how a source announces a change in
            // mid-stream.
            retyped.Type = type;
            EXPECT_EQ(graph.Source->Push(input.FrameAt(0, input.Type)), S_OK);
            EXPECT_EQ(graph.Source->Push(retyped),
                      change.Accepted ? S_OK : VFW_E_TYPE_NOT_ACCEPTED);
            // Range(0, 1) is frame 0 alone: the frame before the refused type must still have
            // arrived. The source learns of the refusal from the result of its push, and the graph
            // from a single EC_ERRORABORT.
            EXPECT_EQ(graph.Sink->Indices(), change.Accepted ? Range(0, 2) : Range(0, 1));
            EXPECT_EQ(graph.Graph.Events(EC_ERRORABORT).size(), change.Accepted ? 0u : 1u);
        }
    }
}

}  // namespace
