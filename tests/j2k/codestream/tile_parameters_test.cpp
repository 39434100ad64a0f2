// Which parameters a tile has of its own, and that those it shares with the main header read as
// its own would.
#include <gtest/gtest.h>

#include <string>

#include "tests/j2k/fixtures/channels.h"
#include "tests/j2k/fixtures/stream_parts.h"

namespace j2k::test {
namespace {

using namespace param;

// Both tiles lie in one row, so {0, 1} below addresses the second one and TileParts.at(1) is its
// first tile-part.
const Layout kTwoTiles{.Tiles = {{}, {64, 40}}};
constexpr int kComponents = 3;

// Probes the store for objects of type T attached to the tile. The index kAllComponents is
// negative and comes first, so an object for the whole tile is listed under the bare name, as
// "COD", ahead of "COD 0", "COD 1" and "COD 2".
template <class T>
void ListObjects(const ParamObject& store, const char* name, int tile,
                 std::vector<std::string>& found) {
    for (int c = kAllComponents; c < kComponents; ++c) {
        if (store.Find<T>(tile, c)) found.push_back(name + (c < 0 ? "" : " " + std::to_string(c)));
    }
}

// The objects of the store that belong to the tile.
std::vector<std::string> ObjectsOf(const ParamObject& store, int tile) {
    // The lists are compared as ordered vectors, so the order of these calls has to match the
    // order of names in the expected lists.
    std::vector<std::string> found;
    ListObjects<CodParams>(store, "COD", tile, found);
    ListObjects<QcdParams>(store, "QCD", tile, found);
    ListObjects<RgnParams>(store, "RGN", tile, found);
    ListObjects<PocParams>(store, "POC", tile, found);
    ListObjects<OrgParams>(store, "ORG", tile, found);
    return found;
}

// Returns a reference into the segments given. It stays valid while they live unchanged, which is
// why the cases below alter copies of the stream parts and not the parts themselves.
const Bytes& BodyOf(const Segments& segments, int code) {
    const auto found = std::ranges::find(segments, code, &Segment::Code);
    EXPECT_NE(found, segments.end());
    return found->Body;
}

// A COC that says for one component what the COD says for all (A.6.1, A.6.2).
Segment CocOf(const Bytes& cod, int component) {
    // A COD body opens with a style byte, the progression order, two bytes of layers and the
    // colour transform. The fields that a component may have for itself start at byte 5.
    constexpr int kComponentStyle = 5;
    // With fewer than 257 components the index takes one byte. Of the style bits a COC keeps bit
    // 0, which says that precinct sizes follow; those for SOP and EPH concern whole packets and
    // must be masked off.
    Bytes body{static_cast<std::uint8_t>(component), static_cast<std::uint8_t>(cod[0] & 1)};
    body.insert(body.end(), cod.begin() + kComponentStyle, cod.end());
    return {kCOC, body};
}

TEST(TileParameters, ComeOnlyWithSegmentsThatChangeSomething) {
    Writer writer(kTwoTiles);
    const Channels image = Paint(kTwoTiles);
    const StreamParts written(writer.Write(image));
    const Bytes& cod = BodyOf(written.Header, kCOD);
    const Bytes& qcd = BodyOf(written.Header, kQCD);

    Bytes otherLayers = cod;
    // Bytes 2 and 3 of the COD body hold the number of layers, high byte first, so this asks for 9
    // layers.
    otherLayers[3] = 9;
    Bytes fewerLevels = CocOf(cod, 1).Body;
    // In a COC body the component and its style come first, so byte 2 is the number of
    // decomposition levels.
    fewerLevels[2] = 1;
    // A QCC is a QCD body behind a component index, here 2. That moves the style byte to index 1,
    // where the guard bits fill the top three bits, and adding 1 << 5 gives one more of them.
    Bytes moreGuardBits{2};
    Append(moreGuardBits, qcd);
    moreGuardBits[1] += 1 << 5;
    using Names = std::vector<std::string>;
    const struct {
        const char* What;
        Segments Header;
        Names Objects;
    } cases[] = {
        {"no segment", {}, {}},
        {"a comment", {{kCOM, {0, 1, 'h', 'i'}}}, {}},
        {"the main header's COD and QCD again", {{kCOD, cod}, {kQCD, qcd}}, {}},
        {"COC as COD has it, and a comment", {CocOf(cod, 2), {kCOM, {0, 1, 'h', 'i'}}}, {}},
        {"other layers", {{kCOD, otherLayers}}, {"COD", "COD 0", "COD 1", "COD 2"}},
        {"fewer levels for one component", {{kCOC, fewerLevels}}, {"COD 1"}},
        {"more guard bits for one component", {{kQCC, moreGuardBits}}, {"QCD 2"}},
        {"a shift for one component", {{kRGN, {0, 0, 3}}}, {"RGN 0"}},
        {"a progression", {{kPOC, {0, 0, 0, 1, 1, 1, 0}}}, {"POC"}},
    };
    for (const auto& [what, header, objects] : cases) {
        StreamParts parts = written;
        // The second tile's header is replaced, while the packets behind it stay as the writer
        // made them.
        parts.TileParts.at(1).Header = header;
        const Bytes stream = parts.Join();
        const auto input = Codestream::CreateForInput(stream);
        ASSERT_NE(input->OpenTile({0, 1}), nullptr) << what;
        EXPECT_EQ(ObjectsOf(input->GetParams(), 1), objects) << what;
        if (objects.empty()) {
            // Samples are compared where the segments change nothing. In the other cases the
            // packets were coded with other parameters than the header now claims, so their
            // samples say nothing.
            EXPECT_EQ(LargestDifference(image, Read(stream)), 0) << what;
        }
    }
}

// A tile's COD outranks the main header's COC, even when it says what the main header's COD does.
TEST(TileParameters, OfTheWholeTileOutrankThoseOfTheMainHeadersComponents) {
    constexpr Size kSmallBlocks{8, 32};
    Writer writer(kTwoTiles);
    // This setting puts a COC for component 1 into the main header, beside the COD with the usual
    // block size.
    writer.Cod(kMainHeader, 1).SetPair(SPcod_XYBlock, kSmallBlocks);
    StreamParts parts(writer.Write(Paint(kTwoTiles)));
    parts.TileParts.at(1).Header = {{kCOD, BodyOf(parts.Header, kCOD)}};

    const Bytes stream = parts.Join();
    const auto input = Codestream::CreateForInput(stream);
    // Component 0 has no COC, so its block size in tile 0 is the one from the main header's COD.
    const Size usual = input->OpenTile({0, 0})->GetComponent(0).GetBlockSize();
    // If the two sizes were equal, the comparisons below would hold whichever segment had won.
    EXPECT_NE(usual, kSmallBlocks);
    for (const int tile : {0, 1}) {
        Tile* opened = input->OpenTile({0, tile});
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->GetComponent(0).GetBlockSize(), usual) << tile;
        // From strongest to weakest the order is tile COC, tile COD, main COC, main COD. Tile 0
        // has no segment of its own, so component 1 takes the small blocks of the main COC; in
        // tile 1 the tile's COD comes before it.
        EXPECT_EQ(opened->GetComponent(1).GetBlockSize(), tile == 0 ? kSmallBlocks : usual) << tile;
    }
}

}  // namespace
}  // namespace j2k::test
