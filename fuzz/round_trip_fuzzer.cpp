// Encodes a bitmap and decodes it again. The input's last bytes choose the frame and its coding,
// and the others, repeated as often as needed, are its pixels.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <vector>

#include "fuzz/target.h"
#include "j2k/codec.h"
#include "j2k/pipeline/encoder_setup.h"

namespace j2k {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Enough for several code-blocks each way in a band, though not for both ways at once.
constexpr int kMaxSide = 300;
constexpr int kMaxPixels = 140 * 140;

int RowBits(const J2kFrameParams& params) {
    return params.Width * params.BitsPerPixel;
}

J2kFrameParams ChooseFrame(FuzzedDataProvider& choices) {
    J2kFrameParams params;
    params.Width = choices.ConsumeIntegralInRange(1, kMaxSide);
    params.Height =
        choices.ConsumeIntegralInRange(1, std::min(kMaxSide, kMaxPixels / params.Width));
    if (choices.ConsumeBool()) params.Height = -params.Height;
    params.BitsPerPixel = choices.PickValueInArray({8, 12, 16, 24});
    params.Stride = (RowBits(params) + 7) / 8 + choices.ConsumeIntegralInRange(0, 3);
    params.Lossless = choices.ConsumeBool();
    params.ColourTransform = choices.ConsumeBool();
    params.ByteCount = choices.ConsumeIntegral<std::int32_t>();
    params.ByteCount >>= choices.ConsumeIntegralInRange(0, 31);
    return params;
}

// With `fullSwing`, every byte is 0 or 255: such pictures give the largest coefficients.
Bytes MakeBitmap(const J2kFrameParams& params, bool fullSwing, const Bytes& pattern) {
    Bytes bitmap(params.Stride * std::abs(params.Height));
    for (std::size_t i = 0; i < bitmap.size() && !pattern.empty(); ++i) {
        const std::uint8_t byte = pattern[i % pattern.size()];
        bitmap[i] = fullSwing ? -(byte & 1) : byte;
    }
    return bitmap;
}

// The bitmap as the decoder would write it: zeros after each row's last sample.
Bytes WithBlankPadding(Bytes bitmap, const J2kFrameParams& params) {
    for (auto row = bitmap.begin(); row != bitmap.end(); row += params.Stride) {
        auto padding = row + RowBits(params) / 8;
        if (RowBits(params) % 8 != 0) *padding++ &= 0x0F;
        std::fill(padding, row + params.Stride, 0);
    }
    return bitmap;
}

Bytes Encode(const Bytes& bitmap, J2kFrameParams params, std::uint8_t fill) {
    Bytes output(MaxEncodedSize(params), fill);
    const J2kStatus status =
        RunOnFilledHeap(fill, [&] { return EncodeImage(bitmap.data(), output, &params); });
    Check(status == J2kStatus::Ok, "every bitmap can be encoded into MaxEncodedSize bytes");
    return {output.begin(), output.begin() + params.ByteCount};
}

void RoundTrip(FuzzedDataProvider& choices) {
    J2kFrameParams params = ChooseFrame(choices);
    const bool fullSwing = choices.ConsumeBool();
    const Bytes bitmap =
        MakeBitmap(params, fullSwing, choices.ConsumeRemainingBytes<std::uint8_t>());
    const Bytes blanked = WithBlankPadding(bitmap, params);

    const Bytes codestream = Encode(bitmap, params, kOneFill);
    Check(codestream == Encode(blanked, params, kOtherFill),
          "the codestream depends on neither the rows' padding nor what the heap held before");
    Check(params.Lossless ||
              std::ssize(codestream) <= std::max<std::int64_t>(params.ByteCount, MinimumBudget(1)),
          "a lossy frame keeps to its budget");

    params.ByteCount = static_cast<std::int32_t>(codestream.size());
    Bytes decoded(bitmap.size(), kOneFill);
    const J2kStatus status = RunOnFilledHeap(
        kOneFill, [&] { return DecodeImage(codestream.data(), decoded.data(), &params, nullptr); });
    Check(status == J2kStatus::Ok, "what was encoded can be decoded");
    Check(!params.Lossless || decoded == blanked, "a lossless frame comes back exactly");
}

}  // namespace
}  // namespace j2k

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider choices(data, size);
    j2k::RoundTrip(choices);
    return 0;
}
