/*
 * Writes a random codestream that is drawn entirely from one seeded generator, so within one build
 * a seed repeats its output. The main header comes first, then the tile-parts, some spare bytes
 * and EOC. The component count and the sub-sampling choice are fixed at construction and shared by
 * the segment writers, and the tile count computed for SIZ bounds the tile indices used later;
 * this is what makes the segments agree. The length returned never exceeds the buffer.
 */
#include "fuzz/random_codestream.h"

#include <climits>
#include <random>

#include "j2k/codestream/params/cod_params.h"

namespace j2k {
namespace {

class RandomCodestream {
public:
    RandomCodestream(ByteSink& sink, unsigned seed) : sink_(sink), random_(seed) {}

    void Write() {
        sink_.PutWord(kSOC);
        const int tiles = WriteSiz();
        WriteCoding(kAllComponents);
        if (OneIn(3)) WriteCoding(Between(0, components_ - 1));
        WriteTileParts(std::min(tiles, kMaxTileParts));
        // The decode fuzzer takes its choices from the end of its input. EOC's 0xD9 is odd, which
        // selects the claimed size, and its 0xFF modulo 8 is 7, which selects the small limit; the
        // remaining choices come from these bytes.
        for (int i = 0; i < kChoiceBytes; ++i) sink_.PutByte(Between(0, UINT8_MAX));
        sink_.PutWord(kEOC);
    }

private:
    static constexpr int kMaxTileParts = 30;
    static constexpr int kChoiceBytes = 8;

    // The fields of SIZ along one axis.
    struct Axis {
        int Extent, Offset, TileSize, TileOffset;
        // An extent of 100, a tile offset of 10 and a tile size of 40 give 90 / 40, rounded up to
        // 3.
        int CountTiles() const { return static_cast<int>(CeilDiv(Extent - TileOffset, TileSize)); }
    };

    int Between(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }
    bool OneIn(int count) { return Between(1, count) == 1; }
    // Each draw caps the next, which favours low values: Small(1, 100) may draw 60, then 20, then
    // 7.
    int Small(int low, int high) { return Between(low, Between(low, Between(low, high))); }

    // Now and then as large as the largest bitmap.
    Axis MakeAxis(int largest) {
        const int size = OneIn(8) ? Between(1, largest) : Small(1, 100);
        const int places[] = {0, Between(0, 300), 1 << Between(8, 30), INT_MAX};
        // Stepping back by up to the size lets the image straddle the chosen place.
        const int offset = std::max(places[Between(0, 3)] - Between(0, size), 0);
        // Lowers the offset where the sum would overflow, so the final offset is `extent - size`,
        // not `offset`.
        const int extent = std::min(offset, INT_MAX - size) + size;
        // The lower bound keeps an axis to seven tiles: size 100 has tiles of at least 17 and a
        // lead of at most 16, so 116 / 17 rounds up to 7.
        const int tileSize = OneIn(2) ? Between(size, INT_MAX) : Between(1 + size / 6, size);
        // A lead shorter than a tile keeps the first tile touching the image; one within the
        // offset keeps the tile origin from going negative.
        const int lead = Between(0, std::min(extent - size, tileSize - 1));
        return {extent, extent - size, tileSize, extent - size - lead};
    }

    // Returns the number of tiles.
    int WriteSiz() {
        const Axis across = MakeAxis(1920);
        const Axis down = MakeAxis(1080);
        // Lengths passed here count the content alone: 2 + 8 * 4 + 2 bytes, then three for each
        // component.
        BeginSegment(sink_, kSIZ, 36 + 3 * components_);
        sink_.PutWord(0);
        for (const auto field :
             {&Axis::Extent, &Axis::Offset, &Axis::TileSize, &Axis::TileOffset}) {
            sink_.PutDword(across.*field);
            sink_.PutDword(down.*field);
        }
        sink_.PutWord(components_);
        for (int c = 0; c < components_; ++c) {
            sink_.PutByte(Between(0, 1) << 7 | Between(0, 15));
            for (int axis = 0; axis < 2; ++axis) {
                sink_.PutByte(!subsampled_ ? 1 : OneIn(8) ? Between(1, 255) : Between(1, 4));
            }
        }
        return across.CountTiles() * down.CountTiles();
    }

    // COD and QCD, or COC and QCC.
    void WriteCoding(int component) {
        const bool forAll = component == kAllComponents;
        const int levels = Small(0, kMaxLevels);
        const bool reversible = OneIn(2);
        const bool precincts = OneIn(2);

        BeginSegment(sink_, forAll ? kCOD : kCOC, (forAll ? 10 : 7) + precincts * (levels + 1));
        if (!forAll) sink_.PutByte(component);
        sink_.PutByte(precincts);
        if (forAll) {
            sink_.PutByte(Between(kLRCP, kCPRL));
            sink_.PutWord(Small(1, 6));
            // The colour transform combines samples at the same position, so it needs components
            // that are not sub-sampled.
            sink_.PutByte(components_ >= kColourComponents && !subsampled_ && OneIn(2));
        }
        const int blockWidth = Small(0, 8);
        // Code-block exponents are stored less two, and the sum limit of 8 keeps a block within
        // 4096 samples.
        for (const int byte : {levels, blockWidth, Small(0, 8 - blockWidth), Between(0, 0x3F)}) {
            sink_.PutByte(byte);
        }
        sink_.PutByte(reversible);
        for (int r = 0; precincts && r <= levels; ++r) {
            // Exponent 0 is allowed only at the lowest resolution, since higher ones halve the
            // precinct for their bands.
            sink_.PutByte(Small(r > 0, 15) << 4 | Small(r > 0, 15));
        }
        WriteQuantisation(component, 3 * levels + 1, reversible);
    }

    void WriteQuantisation(int component, int bands, bool reversible) {
        const bool forAll = component == kAllComponents;
        BeginSegment(sink_, forAll ? kQCD : kQCC, !forAll + 1 + bands * (reversible ? 1 : 2));
        if (!forAll) sink_.PutByte(component);
        sink_.PutByte(Between(0, 7) << 5 | (reversible ? 0 : Between(1, 2)));
        while (bands-- > 0) {
            sink_.PutByte(Between(0, reversible ? 24 : 31) << 3);
            if (!reversible) sink_.PutByte(Between(0, UINT8_MAX));
        }
    }

    // Only the last has packets, of noise: there, running out of data does not fail the frame.
    void WriteTileParts(int count) {
        const int last = Between(0, count - 1);
        for (int i = 1; i <= count; ++i) {
            BeginSegment(sink_, kSOT, kSotBytes - kMarkerBytes - kLengthFieldBytes);
            // Puts tile `last` at the end and uses each index once: with 4 tiles and `last` 2, the
            // order is 3, 0, 1, 2.
            sink_.PutWord((last + i) % count);
            sink_.PutDword(0);
            sink_.PutWord(0);
            sink_.PutWord(kSOD);
        }
        // Stopping at 0xFE keeps markers out of the noise.
        for (int bytes = Between(0, 600); bytes > 0; --bytes) sink_.PutByte(Between(0, 0xFE));
    }

    ByteSink& sink_;
    // Must stay declared before the two members below, whose initialisers draw from it.
    std::mt19937 random_;
    const int components_ = Between(1, 4);
    const bool subsampled_ = OneIn(2);
};

}  // namespace
}  // namespace j2k

std::size_t WriteRandomCodestream(std::span<std::uint8_t> output, unsigned seed) {
    j2k::ByteSink sink(output);
    j2k::RandomCodestream(sink, seed).Write();
    return std::min<std::size_t>(sink.GetCount(), output.size());
}
