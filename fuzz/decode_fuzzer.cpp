// Decodes the input as a codestream. Its last bytes also choose the bitmap and the colour space, in
// such a way that a codestream that ends in EOC gets a bitmap that suits it.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <vector>

#include "fuzz/random_codestream.h"
#include "fuzz/target.h"
#include "j2k/codec.h"
#include "j2k/codestream/geometry.h"
#include "j2k/codestream/io/byte_source.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace j2k {
namespace {

// Most inputs get a small bitmap, which keeps the runs fast; a few the largest that a filter gives,
// which is where a few bytes can ask for the most work.
constexpr Size kSmallBitmap{200, 300};
constexpr Size kLargestBitmap{1080, 1920};

// What SIZ says, if it stands where it should, as far as the bitmap's limit goes.
Size ClaimedSize(ByteSpan codestream, Size limit) {
    constexpr int kBytesBeforeXsiz = 8;
    ByteSource source(codestream);
    source.ReadBytes(kBytesBeforeXsiz);
    const std::uint32_t right = source.ReadField(4);
    const std::uint32_t bottom = source.ReadField(4);
    const std::uint32_t left = source.ReadField(4);
    const std::uint32_t top = source.ReadField(4);
    return {static_cast<int>(std::min<std::uint32_t>(bottom - top, limit.Height)),
            static_cast<int>(std::min<std::uint32_t>(right - left, limit.Width))};
}

J2kFrameParams ChooseBitmap(FuzzedDataProvider& choices, ByteSpan codestream) {
    const bool asClaimed = choices.ConsumeBool();
    const Size limit = choices.ConsumeIntegralInRange(0, 7) == 0 ? kLargestBitmap : kSmallBitmap;
    const int bitsPerPixel = 4 * choices.ConsumeIntegralInRange(1, 8);
    const Size size = asClaimed ? ClaimedSize(codestream, limit)
                                : Size{choices.ConsumeIntegralInRange(0, limit.Height),
                                       choices.ConsumeIntegralInRange(0, limit.Width)};
    return {.ByteCount = static_cast<std::int32_t>(codestream.size()),
            .Stride = (size.Width * bitsPerPixel + 7) / 8 + choices.ConsumeIntegralInRange(0, 3),
            .Width = size.Width,
            .Height = choices.ConsumeBool() ? size.Height : -size.Height,
            .OutputFourCC = choices.ConsumeIntegralInRange(0, 3) == 0 ? kFourCCUyvy : 0};
}

J2kStreamInfo ChooseColour(FuzzedDataProvider& choices) {
    J2kStreamInfo info;
    info.ColourSpec.HasEnumColourSpace = choices.ConsumeBool();
    info.ColourSpec.ColourSpace = choices.ConsumeIntegralInRange(0, kEsycc + 1);
    info.ColourSpec.ColourChannels = choices.ConsumeIntegralInRange(1, 4);
    return info;
}

struct Outcome {
    bool operator==(const Outcome&) const = default;

    J2kStatus Status;
    std::vector<std::uint8_t> Bitmap;  // Empty after a failure.
};

// The bitmap has exactly its size, so that the sanitizer sees any access outside it.
Outcome Decode(ByteSpan codestream, const J2kFrameParams& params, const J2kStreamInfo& info,
               std::uint8_t fill) {
    std::vector<std::uint8_t> bitmap(params.Stride * std::abs(params.Height), fill);
    const J2kStatus status = RunOnFilledHeap(
        fill, [&] { return DecodeImage(codestream.data(), bitmap.data(), &params, &info); });
    if (status != J2kStatus::Ok) bitmap.clear();
    return {status, std::move(bitmap)};
}

}  // namespace
}  // namespace j2k

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider choices(data, size);
    const j2k::J2kFrameParams params = j2k::ChooseBitmap(choices, {data, size});
    const j2k::J2kStreamInfo info = j2k::ChooseColour(choices);

    Check(j2k::Decode({data, size}, params, info, kOneFill) ==
              j2k::Decode({data, size}, params, info, kOtherFill),
          "the result does not depend on what the bitmap and the heap held before");
    return 0;
}

// The headers and the choices are few of the bytes but decide most, so they get half the mutations.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned seed) {
    constexpr std::size_t kHeaderBytes = 128;
    constexpr std::size_t kChoiceBytes = 12;
    if (seed % 16 == 0) return WriteRandomCodestream({data, maxSize}, seed);
    if (size <= kHeaderBytes || seed % 2 == 0) return LLVMFuzzerMutate(data, size, maxSize);

    if (seed % 8 == 1) {
        LLVMFuzzerMutate(data + size - kChoiceBytes, kChoiceBytes, kChoiceBytes);
    } else {
        LLVMFuzzerMutate(data, kHeaderBytes, kHeaderBytes);
    }
    return size;
}
