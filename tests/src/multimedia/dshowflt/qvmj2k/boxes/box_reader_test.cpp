/*
 * Builds JPEG 2000 file boxes byte by byte and checks what BoxReader makes of them. The helpers
 * nest: Fields writes big-endian numbers, Box puts a length and a type before its content, and
 * Colour fills in a colour box. Most tests go through Parse, which reads a whole header and
 * compares the status, while the placeholder test walks a single box itself. The shared header
 * holds unusual values, so that one pass covers many rules, and the damage test reuses it as raw
 * material.
 */
#include "src/multimedia/dshowflt/qvmj2k/boxes/box_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "src/multimedia/dshowflt/qvmj2k/boxes/extra_data.h"

namespace {

using Bytes = std::string;
using Numbers = std::vector<std::int32_t>;

// The values, big-endian, in `Size` bytes each.
template <int Size>
Bytes Fields(std::initializer_list<std::uint64_t> values) {
    Bytes bytes;
    for (const std::uint64_t value : values) {
        for (int i = Size - 1; i >= 0; --i) bytes += static_cast<char>(value >> 8 * i);
    }
    return bytes;
}
constexpr auto U8 = Fields<1>, U16 = Fields<2>, U32 = Fields<4>, U64 = Fields<8>;

Bytes Box(const char* type, const Bytes& content) {
    // The length counts its own four bytes and the four of the type, so empty content gives 8.
    return U32({content.size() + 8}) + type + content;
}
Bytes Colour(std::uint32_t space, const Bytes& parameters = "") {
    return Box("colr", U8({1, 0xFE, 0}) + U32({space}) + parameters);
}
const Bytes kImageHeader = Box("ihdr", U32({480, 640}) + U16({3}) + U8({7, 7, 0, 0}));
// Two rows of three columns. A depth byte holds the bit count less one, with the sign in its top
// bit: 0x07 is 8 bits, 0x8B is 12 signed, and 37 is 38 bits, which take five bytes a value.
const Bytes kPalette = Box("pclr", U16({2}) + U8({3, 0x07, 0x8B, 37}) + U8({0}) + U16({2048}) +
                                       Fields<5>({1ull << 36}) + U8({255}) + U16({4095}) +
                                       Fields<5>({(1ull << 38) - 1}));
// The second entry maps component 1 directly, so its column 5 is ignored and read back as -1.
const Bytes kMapping = Box("cmap", U16({2}) + U8({1, 5}) + U16({1}) + U8({0, 5}));
const Bytes kWholeHeader =
    Box("jP  ", "\r\n\x87\n") + Box("ftyp", "mjp2" + U32({0}) + "mjp2jp2 ") +
    Box("rreq", U8({5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0})) +
    Box("jp2h", kImageHeader + Colour(j2k::kSycc) + kPalette + kMapping +
                    Box("cdef", U16({5, 0, 0, 3, 1, 1, 0, 2, 3, 1, 3, 0, 0xFFFF, 4, 0, 9})) +
                    Box("res ", Box("resd", U16({2835, 1, 59055, 5}) + U8({0, 0xFF})) +
                                    Box("resc", U16({1, 1, 1, 1}) + U8({9, 9}))));

cExtraData StreamOver(const Bytes& bytes) {
    cExtraData stream;
    stream.Assign(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return stream;
}

j2k::J2kStreamInfo Parse(const Bytes& bytes, BoxStatus expected = BoxStatus::Ok) {
    cExtraData stream = StreamOver(bytes);
    j2k::J2kStreamInfo info;
    EXPECT_EQ(BoxReader().ReadStreamInfo(stream, &info), expected);
    return info;
}

TEST(BoxReader, ReadsEveryKindOfBoxUpToTheCodestream) {
    // The grey colour box after the codestream must not be reached; the sYCC one stays in force.
    const auto info = Parse(kWholeHeader + Box("jp2c", "") + Colour(j2k::kGreyscale));

    EXPECT_EQ(std::tie(info.ImageWidth, info.ImageHeight, info.ImageBits),
              std::tuple(640u, 480u, 24u));
    const auto& colour = info.ColourSpec;
    EXPECT_EQ(std::tie(colour.ColourSpace, colour.ColourChannels, colour.Precedence),
              std::tuple(j2k::kSycc, 3, -2));
    EXPECT_EQ(info.Palette.ColumnDepths, (Numbers{8, -12, 32}));
    // Values are scaled to 0..255 and cut: 2048 * 255 / 4095 is 127.5 and gives 127, where a plain
    // shift would give 128.
    EXPECT_EQ(info.Palette.Columns, (std::vector<Numbers>{{0, 255}, {127, 255}, {63, 255}}));
    ASSERT_EQ(info.Mapping.EntryCount, 2);
    EXPECT_EQ(info.Mapping.Entries[0].Component, 2u);
    EXPECT_EQ(info.Mapping.Entries[0].PaletteColumn, 5);
    EXPECT_EQ(info.Mapping.Entries[1].PaletteColumn, -1);
    EXPECT_EQ(info.ChannelDefs.Association, (std::array{2u, 0u, 2u, 3u}));
    // Across, 59055 / 5 * 10^-1 is 1181.1 dots per metre, or 30 per inch; down, 2835 is 72. The
    // "resc" box that follows must not replace them.
    EXPECT_EQ(std::tie(info.DisplayDpiX, info.DisplayDpiY), std::tuple(30, 72));
    const auto& file = info.FileType;
    EXPECT_TRUE(file.Jp2Compatible && file.Jp2Listed && !file.JpxBaseline && !file.NoFileTypeBox);
    // The five mask bytes fill the words from the top, so the fifth lands in the high byte of the
    // second word.
    EXPECT_EQ(file.FullyUnderstandMask, (std::array<std::uint32_t, 8>{0x01020304, 0x05000000}));
    EXPECT_EQ(file.DecodeCompletelyMask, (std::array<std::uint32_t, 8>{0x06070809, 0x0A000000}));
    EXPECT_TRUE(colour.HasEnumColourSpace && info.HasEnumColour && info.HasPalette &&
                info.HasMapping && info.HasChannelDefs && info.HasResolution);
}

TEST(BoxReader, ReadsLabProfileAndVendorColours) {
    // Range and offset alternate in the box. The seventh number holds the letters D65, which stand
    // for 6500.
    auto colour = Parse(Colour(j2k::kCieLab, U32({1, 2, 3, 4, 5, 6, 0x443635}))).ColourSpec;
    EXPECT_EQ(colour.LabRange, (std::array{1, 3, 5}));
    EXPECT_EQ(colour.LabOffset, (std::array{2, 4, 6}));
    EXPECT_EQ(colour.ColourTemperature, 6500);

    // With "CT" in the upper half, the lower half is the temperature itself.
    colour = Parse(Colour(j2k::kCieLab, U32({1, 2, 3, 4, 5, 6}) + "CT" + U16({3200}))).ColourSpec;
    EXPECT_EQ(std::tie(colour.Illuminant, colour.ColourTemperature), std::tuple(0x43540000u, 3200));

    // The parameters end within the second pair, so the third range stays at -1.
    colour = Parse(Colour(j2k::kCieJab, U32({1, 2, 3}))).ColourSpec;
    EXPECT_EQ(colour.LabRange, (std::array{1, 3, -1}));

    colour = Parse(Colour(j2k::kCmyk) + Box("colr", U8({2, 0, 0}) + "profile")).ColourSpec;
    EXPECT_EQ(std::tie(colour.ColourSpace, colour.ColourChannels), std::tuple(888, 4));

    colour = Parse(Box("colr", U8({4, 0, 0}) + Bytes(16, 'i') + Bytes(5000, 'd'))).ColourSpec;
    EXPECT_EQ(std::tie(colour.ColourSpace, colour.VendorDataLength), std::tuple(200, 5000u));
    EXPECT_EQ(colour.VendorColourId.back(), 'i');
    EXPECT_EQ(colour.VendorData, std::vector<std::uint8_t>(5000, 'd'));
}

TEST(BoxReader, ReadsExtendedAndOpenEndedLengths) {
    // A length of 1 puts the real one in 64 bits after the type: 4 + 4 + 8 + 3 = 19. A length of 0
    // runs to the end of the data, here for the header box and for the colour box in it.
    const Bytes extended = U32({1}) + "free" + U64({19}) + "abc";
    const Bytes toTheEnd = U32({0}) + "jp2h" + U32({0}) + Colour(j2k::kSycc).substr(4);
    EXPECT_EQ(Parse(extended + toTheEnd).ColourSpec.ColourSpace, j2k::kSycc);
}

TEST(BoxReader, StopsAtABadBoxAndKeepsWhatCameBefore) {
    // Claims 4294967280 bytes where hardly any follow, so the length has to be compared with the
    // data before it is used.
    const Bytes huge = U32({0xFFFFFFF0});
    for (const Bytes& bad : {
             Colour(2),
             Colour(25),
             Box("ftyp", "mjp2" + U32({0}) + "mjp2"),
             kPalette + kPalette,
             kMapping + kMapping,
             Box("pclr", U16({3}) + U8({1, 7, 0, 255})),
             Box("pclr", U16({1}) + U8({1, 63}) + U64({1})),
             Box("res ", Box("free", Bytes(10, 0))),
             huge + "cmap",
             huge + "pclr",
             huge + "colr" + U8({4}),
         }) {
        SCOPED_TRACE(testing::PrintToString(bad));
        // The good header before and the good colour after show where reading stopped.
        const auto info = Parse(kImageHeader + bad + Colour(j2k::kSycc), BoxStatus::Malformed);
        EXPECT_EQ(info.ImageWidth, 640u);
        EXPECT_FALSE(info.HasEnumColour);
    }
}

// The sanitizers judge this one.
TEST(BoxReader, SurvivesEveryTruncationAndDamagedByte) {
    for (std::size_t i = 0; i < kWholeHeader.size(); ++i) {
        for (const Bytes& value : {U8({0}), U8({1}), U8({0x7F}), U8({0xFF})}) {
            const Bytes damaged = Bytes(kWholeHeader).replace(i, 1, value);
            // The cut copy ends just before the damaged byte. The status is ignored, since a
            // replaced byte can leave the header valid; the column count must match the columns
            // even after a failure.
            for (cExtraData stream : {StreamOver(damaged), StreamOver(damaged.substr(0, i))}) {
                j2k::J2kStreamInfo info;
                BoxReader().ReadStreamInfo(stream, &info);
                EXPECT_EQ(std::ssize(info.Palette.Columns), info.Palette.ColumnCount);
            }
        }
    }
}

TEST(BoxReader, ReadsPlaceholders) {
    using enum PlaceholderInfo::Kinds;
    // All three references are present whatever the flags say. The first number exceeds 32 bits
    // and is expected as its low part, 7.
    const Bytes references =
        U64({0x100000007}) + U32({20}) + "orig" + U64({8}) + U32({30}) + "eqiv" + U64({9});
    // Flag 2 sets the kind even beside flag 1, but the number and the box then come from the
    // original. Flag 4 outranks flag 1.
    const std::pair<std::uint32_t, PlaceholderInfo> cases[] = {
        {0, {}},
        {1, {Original, 7, BoxCode("orig"), 20}},
        {2, {Equivalent, 8, BoxCode("eqiv"), 30}},
        {3, {Equivalent, 7, BoxCode("orig"), 20}},
        {5, {Codestream, 0, BoxCode("jp2c"), 0, 9, 1}},
    };
    for (const auto& [flags, expected] : cases) {
        cExtraData stream = StreamOver(Box("phld", U32({flags}) + references));
        j2k::J2kStreamInfo info;
        PlaceholderInfo placeholder;
        BoxReader reader;
        ASSERT_EQ(reader.Attach(stream, &info), BoxStatus::Ok);
        ASSERT_EQ(reader.ReadBoxHeader(), BoxStatus::Ok);
        EXPECT_EQ(reader.ReadPlaceholder(placeholder), BoxStatus::Ok);
        EXPECT_EQ(placeholder, expected) << "flags " << flags;
    }
}

}  // namespace
