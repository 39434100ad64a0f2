// The three decoding modes on streams with a damaged packet or code-block.
#include <gtest/gtest.h>

#include "tests/j2k/fixtures/channels.h"
#include "tests/j2k/fixtures/stream_parts.h"

namespace j2k::test {
namespace {

using namespace param;
using enum J2kStatus;

// Three layers, in LRCP.
StreamParts MarkedStream(const Layout& layout, int levels, int style) {
    Writer writer(layout);
    writer.UseLayers(3);
    writer.Cod().SetInt(SPcod_DecompLevels, levels);
    writer.Cod().SetInt(SPcod_ACModes, style);
    writer.Cod().SetBool(Scod_SOP, true);
    writer.Cod().SetBool(Scod_EPH, true);
    return StreamParts(writer.Write(Paint(layout)));
}

template <class Change>
Bytes Changed(StreamParts parts, Change change) {
    auto packets = parts.TileParts[0].Packets();
    change(packets);
    parts.TileParts[0].SetPackets(packets);
    return parts.Join();
}

TEST(Resilience, ADamagedPacketCostsItsPrecinctFromThatLayerOnAndNothingElse) {
    constexpr int kPacketsPerLayer = 4 * 3;
    constexpr int kDamaged = kPacketsPerLayer + 7;
    const StreamParts parts = MarkedStream({}, 3, 0);
    const Channels expected = Read(Changed(parts, [](auto& packets) {
        for (const int lost : {kDamaged, kDamaged + kPacketsPerLayer}) {
            packets[lost] = {{}, {0, 0xFF, 0x92}, {}};
        }
    }));
    ASSERT_GT(LargestDifference(expected, Paint({})), 0);

    const struct {
        const char* What;
        void (*Damage)(PacketParts&);
        J2kStatus Status;
    } cases[] = {
        {"an early counter", [](PacketParts& p) { p.Sop[5] = 2; }, MarkerRejected},
        {"a counter past the end", [](PacketParts& p) { p.Sop[4] = 2; }, MarkerRejected},
        {"no EPH", [](PacketParts& p) { p.Header.back() = 0; }, CorruptStream},
        {"a header of ones", [](PacketParts& p) { p.Header.assign(40, 0xFE); }, CorruptStream},
        {"all of it gone", [](PacketParts& p) { p = {}; }, MarkerRejected},
    };
    for (const auto& [what, damage, status] : cases) {
        SCOPED_TRACE(what);
        const auto apply = damage;
        const Bytes stream = Changed(parts, [&](auto& packets) { apply(packets[kDamaged]); });
        for (const bool sopEverywhere : {false, true}) {
            const auto input = Codestream::CreateForInput(stream);
            input->SetResilient(sopEverywhere);
            EXPECT_EQ(LargestDifference(expected, Read(*input)), 0);
            EXPECT_EQ(input->GetFirstPacketError(), status);
        }
        for (const auto setMode : {&Codestream::SetFussy, &Codestream::SetFast}) {
            const auto input = Codestream::CreateForInput(stream);
            input->SetResilient(true);
            (*input.*setMode)();
            EXPECT_EQ(StatusOf([&] { Read(*input); }), status);
        }
    }
}

TEST(Resilience, WithSopEverywhereStrayBytesAndAFarCounterAreSeenThrough) {
    const StreamParts parts = MarkedStream({}, 3, 0);
    const auto read = [](const Bytes& stream) {
        const auto input = Codestream::CreateForInput(stream);
        input->SetResilient(true);
        return Read(*input);
    };
    const Bytes padded = Changed(parts, [](auto& packets) { Append(packets[5].Body, {9, 0xFF}); });
    EXPECT_EQ(LargestDifference(Paint({}), read(padded)), 0);
    EXPECT_EQ(
        LargestDifference(read(Changed(parts, [](auto& packets) { packets[19] = {}; })),
                          read(Changed(parts, [](auto& packets) { packets[19].Sop[5] = 30; }))),
        0);
}

// Without a transform, each sample must be the middle of a range that holds the true one.
int CountWrongSamples(const Channel& decoded, const Channel& original) {
    int wrong = 0;
    for (std::size_t i = 0; i < decoded.Samples.size(); ++i) {
        const int value = decoded.Samples[i] - 128;
        wrong +=
            value != 0 && std::abs(decoded.Samples[i] - original.Samples[i]) > (value & -value);
    }
    return wrong;
}

TEST(Resilience, CheckingABlockKeepsItsSoundPassesAndNoOthers) {
    const Layout oneBlock{{0, 0, 64, 64}, {Unsigned(8)}};
    const Channels image = Paint(oneBlock);
    for (const int style :
         {int{kSegmentationSymbols}, kTerminateEachPass | kPredictableTermination}) {
        SCOPED_TRACE(style);
        const StreamParts parts = MarkedStream(oneBlock, 0, style);
        const Bytes stream = Changed(parts, [](auto& packets) { packets[2].Body.at(20) ^= 0x55; });
        EXPECT_GT(CountWrongSamples(Read(stream)[0], image[0]), 100);
        const double firstLayer = MeanSquaredError(Read(stream, {.LayerLimit = 1}), image);
        for (const bool fussy : {false, true}) {
            const auto input = Codestream::CreateForInput(stream);
            fussy ? input->SetFussy() : input->SetResilient(false);
            const Channels checked = Read(*input);
            EXPECT_EQ(CountWrongSamples(checked[0], image[0]), 0);
            EXPECT_LT(MeanSquaredError(checked, image), firstLayer);
            EXPECT_EQ(input->GetBlockBuffer().Incomplete, !fussy);
        }
        const Bytes sound = parts.Join();
        const auto input = Codestream::CreateForInput(sound);
        input->SetFussy();
        EXPECT_EQ(LargestDifference(image, Read(*input)), 0);
    }
}

}  // namespace
}  // namespace j2k::test
