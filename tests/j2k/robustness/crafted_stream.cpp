#include "tests/j2k/robustness/crafted_stream.h"

#include <random>

#include "j2k/codestream/io/header_bits.h"

namespace j2k::test {
namespace {

Bytes Fields(int bytesEach, std::initializer_list<int> values) {
    Bytes bytes(bytesEach * values.size());
    ByteSink sink(bytes);
    for (const int value : values) sink.PutField(value, bytesEach);
    return bytes;
}

Bytes SizSegment(const Claims& claims) {
    constexpr int kEightBits = 7;
    const int factor = claims.Subsampling;
    const auto placed = [&](Size size, int spacing) {
        return Fields(4, {size.Width * spacing, size.Height * spacing, 0, 0});
    };
    return Segment(kSIZ, Fields(2, {0}) + placed(claims.Picture, factor) +
                             placed(claims.Tile, claims.TileOfTheCanvas ? 1 : factor) +
                             Fields(2, {claims.Components}) +
                             Repeated(Fields(1, {kEightBits, factor, factor}), claims.Components));
}

Bytes QcdSegment(const Claims& claims) {
    constexpr std::uint8_t kOneGuardBitExpounded = 0x22;
    return Segment(kQCD,
                   Bytes{kOneGuardBitExpounded} + Repeated(Fields(2, {30 << 11}), claims.Steps));
}

}  // namespace

Bytes operator+(Bytes a, const Bytes& b) {
    for (const std::uint8_t byte : b) a.push_back(byte);
    return a;
}

Bytes Repeated(const Bytes& bytes, int count) {
    Bytes result;
    while (count-- > 0) result = std::move(result) + bytes;
    return result;
}

Bytes Segment(MarkerCode code, const Bytes& body) {
    return Fields(2, {code, static_cast<int>(body.size()) + kLengthFieldBytes}) + body;
}

// Irreversible, which is the slower, and without the colour transform.
Bytes CodSegment(const Claims& claims) {
    const int block = ExactLog2(claims.BlockSide) - 2;
    const bool precincts = claims.PrecinctSide != kMaxPrecinctSide;
    return Segment(kCOD, Fields(1, {precincts, claims.Order}) + Fields(2, {claims.Layers}) +
                             Fields(1, {0, claims.Levels, block, block, 0, 0}) +
                             Repeated(Fields(1, {ExactLog2(claims.PrecinctSide) * 0x11}),
                                      precincts ? claims.Levels + 1 : 0));
}

Bytes PacketOfEveryPass(int dataBytes) {
    Bytes packet(8);
    ByteSink sink(packet);
    HeaderBitWriter bits(sink);
    bits.PutBits(0b111, 3);                // Not empty; included; no bit-plane missing.
    bits.PutBits(0xFF80 + (88 - 37), 16);  // 88 passes (Table B.4).
    bits.PutBits(dataBytes, 1 + 9);        // Lblock stays, which gives the length nine bits.
    bits.Finish();
    packet.resize(sink.GetCount());

    std::mt19937 random(1);
    while (dataBytes-- > 0) packet.push_back(random() % kMarkerPrefix);
    return packet;
}

CraftedStream::CraftedStream(const Claims& claims)
    : bytes_(Fields(2, {kSOC}) + SizSegment(claims) + CodSegment(claims) + QcdSegment(claims)) {}

CraftedStream& CraftedStream::Add(const Bytes& segment) {
    bytes_ = std::move(bytes_) + segment;
    return *this;
}

CraftedStream& CraftedStream::AddTilePart(int tile, int index, const Bytes& header,
                                          const Bytes& packets) {
    const Bytes rest = header + Fields(2, {kSOD}) + packets;
    const int psot = kSotBytes + static_cast<int>(rest.size());
    return Add(Segment(kSOT, Fields(2, {tile}) + Fields(4, {psot}) + Fields(1, {index, 0})) + rest);
}

CraftedStream& CraftedStream::FillWithTiles(const Bytes& header, const Bytes& packets) {
    for (int tile = 0; GetRoomInTilePart() >= std::ssize(header) + std::ssize(packets); ++tile) {
        AddTilePart(tile, 0, header, packets);
    }
    return *this;
}

CraftedStream& CraftedStream::FillWithPackets(const Bytes& packet) {
    const int count = GetRoomInTilePart() / static_cast<int>(packet.size());
    return AddTilePart(0, 0, {}, Repeated(packet, count));
}

int CraftedStream::GetRoomInTilePart() const {
    return kMaxBytes - static_cast<int>(bytes_.size()) - kSotBytes - kMarkerBytes;
}

}  // namespace j2k::test
