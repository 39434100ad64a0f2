// Turns a tile's PLT segments (A.7.3) into the position of each precinct in the codestream, so that
// its packets need not be parsed to get past them. That takes an order in which all packets of a
// precinct are consecutive; on finding anything else, the index turns itself off.
#pragma once

#include <deque>

#include "j2k/codestream/params/poc_params.h"

namespace j2k {

// An Iplt: seven bits to a byte, the most significant first, the top bit set while more follow.
void PutPacketLength(ByteSink& sink, std::int64_t length);
int PacketLengthBytes(std::int64_t length);

// A PLT segment's marker, length and Zplt.
inline constexpr int kPltFixedBytes = kMarkerBytes + kLengthFieldBytes + 1;

class PacketLengthIndex {
public:
    static constexpr std::int64_t kOff = 0;
    static constexpr std::int64_t kEndOfTilePart = -1;

    void Reset();

    void ParsePlt(const MarkerSegment& segment, const CodParams& cod, const PocParams& poc);

    // After a tile-part's header. It is too late to turn off once an address has been handed out:
    // then the stream fails as corrupt. `refuse` says that the packets cannot be skipped anyway.
    void BeginTilePart(std::int64_t bodyBytes, std::int64_t address, const CodParams& cod,
                       const PocParams& poc, bool refuse);

    // The address of the next precinct, kOff or kEndOfTilePart.
    std::int64_t NextAddress();

private:
    bool Suits(const CodParams& cod, const PocParams& poc) const;

    bool on_ = true;
    bool used_ = false;
    int layers_ = 0;
    std::deque<std::int64_t> lengths_;  // Of whole precincts, not yet handed out.
    std::int64_t runningLength_ = 0;
    int packetsSummed_ = 0;
    std::int64_t nextAddress_ = 0;
    std::int64_t bytesRemaining_ = 0;
};

}  // namespace j2k
