#include "j2k/codec.h"
#include "j2k/pipeline/encoder_setup.h"
#include "j2k/pipeline/float_environment.h"
#include "j2k/pipeline/tile_column_encoder.h"

namespace j2k {
namespace {

// So large that any frame of video is one tile.
constexpr Size kTileSize{100000, 100000};

// The quantisation steps of the lowest band, from which the others are derived.
constexpr float kBaseStepForBytes = 0.000488f;
constexpr float kBaseStepForDeepGray = 1.4e-6f;
constexpr int kGuardBits = 2;

std::unique_ptr<Codestream> CreateCodestream(const InputImage& image,
                                             std::span<std::uint8_t> output) {
    SizParams siz;
    siz.SetPair(param::XYOsiz, Point{});
    siz.SetPair(param::XYTOsiz, Point{});
    siz.SetPair(param::XYTsiz, kTileSize);
    image.Describe(siz);
    siz.Finalize();
    return Codestream::CreateForOutput(siz, output);
}

void ChooseCoding(ParamObject& store, const InputImage& image, const J2kFrameParams& params) {
    CodParams& cod = *store.FindClass<CodParams>();
    cod.SetBool(param::SGcod_ColorTrans, IsSwitchedOn(params.ColourTransform));
    cod.SetBool(param::Srev, IsSwitchedOn(params.Lossless));
    QcdParams& qcd = *store.FindClass<QcdParams>();
    qcd.SetBool(param::Sqcd_D, true);
    qcd.SetFloat(param::Sqcd_S,
                 image.GetPrecision() == 8 ? kBaseStepForBytes : kBaseStepForDeepGray);
    qcd.SetInt(param::Sqcd_G, kGuardBits);
    store.FinalizeAll();
}

std::int32_t Encode(const std::uint8_t* bitmap, std::span<std::uint8_t> output,
                    const J2kFrameParams& params) {
    InputImage image(bitmap, params);
    Require(bitmap != nullptr, J2kStatus::InvalidParameters);
    // The coded size must fit ByteCount.
    const auto codestream =
        CreateCodestream(image, output.first(std::min<std::size_t>(output.size(), INT32_MAX)));
    std::int64_t layerBytes = SetupRateBudget(*codestream, image, params);
    ChooseCoding(codestream->GetParams(), image, params);

    EncodeTiles(*codestream, image);
    codestream->Flush({&layerBytes, 1}, {});
    Require(!codestream->HasOverflowed(), J2kStatus::InvalidParameters);
    return static_cast<std::int32_t>(layerBytes);
}

}  // namespace

J2kStatus EncodeImage(const std::uint8_t* bitmap, std::span<std::uint8_t> output,
                      J2kFrameParams* params) {
    if (!params) return J2kStatus::InvalidParameters;
    const J2kFrameParams request = *params;
    params->ByteCount = 0;
    const DefaultFloatEnvironment environment;
    return StatusOf([&] { params->ByteCount = Encode(bitmap, output, request); });
}

// The transforms preserve volume, so even the worst noise gains less than three bits a sample.
// Lossy coding of deep gray quantises more finely than the samples are, but keeps to its budget.
std::size_t MaxEncodedSize(const J2kFrameParams& params) {
    constexpr int kExtraLosslessBits = 4;
    constexpr int kLossyBits = 32;
    constexpr int kBytesPerBlock = 16;
    std::int64_t bytes = 0;
    const J2kStatus status = StatusOf([&] {
        J2kFrameParams tight =
            params;  // The stride makes no difference, and need not be known yet.
        tight.Stride = static_cast<std::int32_t>(std::min<std::int64_t>(
            CeilDiv(std::int64_t{params.Width} * params.BitsPerPixel, 8), INT32_MAX));
        const InputImage image(nullptr, tight);
        const Size size = image.GetSize();
        const std::int64_t tiles = CellRange({{}, kTileSize}, Rect::At({}, size)).Area();
        const std::int64_t blocks =
            (size.Height / 32 + 6) * std::int64_t{size.Width / 32 + 6} + 36 * tiles;
        const auto bound = [&](int bitsPerSample) {
            return MinimumBudget(tiles) +
                   image.GetComponentCount() *
                       (size.Area() * bitsPerSample / 8 + blocks * kBytesPerBlock);
        };
        bytes = bound(image.GetPrecision() + kExtraLosslessBits);
        if (!IsSwitchedOn(params.Lossless)) {
            bytes = std::clamp<std::int64_t>(params.ByteCount, bytes, bound(kLossyBits));
        }
    });
    return status == J2kStatus::Ok && bytes <= INT32_MAX ? static_cast<std::size_t>(bytes) : 0;
}

}  // namespace j2k
