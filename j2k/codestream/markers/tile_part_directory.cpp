#include "j2k/codestream/markers/tile_part_directory.h"

#include <algorithm>

#include "j2k/codestream/error.h"

namespace j2k {
namespace {

// The segments up to SOD, or nothing if the data ends first.
std::optional<ByteSpan> ReadHeaderSegments(ByteSource& source) {
    const ByteSpan rest = source.Rest();
    for (MarkerSegment segment; segment.Read(source);) {
        Require(segment.GetCode() != kSOT, J2kStatus::InvalidParameters);
        if (segment.GetCode() == kSOD) {
            return rest.first(rest.size() - source.Rest().size() - kMarkerBytes);
        }
    }
    Require(source.IsExhausted(), J2kStatus::InvalidParameters);
    return std::nullopt;
}

}  // namespace

TilePartDirectory::TilePartDirectory(ByteSpan codestream, std::size_t firstTilePart, int tileCount,
                                     PackedHeaderList ppm, TilePartIndex index)
    : codestream_(codestream),
      position_(firstTilePart),
      tileCount_(tileCount),
      ppm_(std::move(ppm)),
      index_(std::move(index)),
      searching_(index_.IsEmpty()) {}

const TilePart* TilePartDirectory::Find(int tile, int ordinal) {
    for (const std::uint64_t start : index_.TakeTile(tile)) AddTilePartAt(start);
    for (;;) {
        const auto found = tiles_.find(tile);
        if (found != tiles_.end() && ordinal < std::ssize(found->second)) {
            return &found->second[ordinal];
        }
        searching_ = searching_ && AddTilePartAt(position_);
        if (!searching_) return nullptr;
    }
}

// False if no whole tile-part header stands there.
bool TilePartDirectory::AddTilePartAt(std::uint64_t start) {
    if (CodeAt(start) != kSOT) return false;
    ByteSource source(codestream_.subspan(start));
    MarkerSegment sot;
    if (!sot.Read(source)) {
        Require(source.IsExhausted(), J2kStatus::InvalidParameters);
        return false;
    }

    TilePart part;
    ByteSource fields(sot.GetData());
    part.Tile = static_cast<int>(fields.ReadField(2));
    const std::uint32_t psot = fields.ReadField(4);
    part.Index = fields.ReadByte();
    part.Count = fields.ReadByte();
    Require(part.Tile < tileCount_, J2kStatus::InvalidParameters);

    const std::optional<ByteSpan> header = ReadHeaderSegments(source);
    if (!header) return false;
    part.Header = *header;
    part.BodyAddress = start + source.GetPosition();
    const std::size_t end = FindEnd(part.BodyAddress, start + psot);
    part.Body = source.ReadBytes(end - part.BodyAddress);
    part.IsLast = CodeAt(end) != kSOT;
    if (ppm_.IsPresent()) part.PackedHeaders = ppm_.TakeTilePart();

    position_ = std::max(position_, end);
    tiles_[part.Tile].push_back(std::move(part));
    return true;
}

// Psot is believed if it leads to SOT or EOC. If it is zero or wrong, or the data is cut short, we
// search for those markers instead: among packets only an SOP's counter can look like them.
std::size_t TilePartDirectory::FindEnd(std::size_t body, std::uint64_t announcedEnd) const {
    const auto isEnd = [](MarkerCode code) { return code == kSOT || code == kEOC; };
    if (announcedEnd >= body && isEnd(CodeAt(announcedEnd))) return announcedEnd;

    const auto start = codestream_.begin();
    for (std::size_t position = body; position < codestream_.size();) {
        position = std::find(start + position, codestream_.end(), kMarkerPrefix) - start;
        const MarkerCode code = CodeAt(position);
        if (isEnd(code)) return position;
        position += code == kSOP ? kSopBytes : 1;
    }
    return codestream_.size();
}

MarkerCode TilePartDirectory::CodeAt(std::uint64_t position) const {
    if (position >= codestream_.size()) return kNoMarker;
    return static_cast<MarkerCode>(
        ByteSource(codestream_.subspan(position)).ReadField(kMarkerBytes));
}

}  // namespace j2k
