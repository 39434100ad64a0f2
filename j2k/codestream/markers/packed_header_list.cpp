/*
 * Gathers the bodies of PPM or PPT segments by index and hands out their bytes as one run,
 * removing what it returns.
 */
#include "j2k/codestream/markers/packed_header_list.h"

namespace j2k {

void PackedHeaderList::AddSegment(const MarkerSegment& segment) {
    present_ = true;
    isPpm_ = segment.GetCode() == kPPM;
    AddIndexedSegment(segments_, segment);
}

std::vector<std::uint8_t> PackedHeaderList::TakeTilePart() {
    if (!isPpm_) return Take(SIZE_MAX);
    constexpr int kNppmBytes = 4;
    const std::vector<std::uint8_t> nppm = Take(kNppmBytes);
    // An Nppm that is missing or cut short reads as zero, so nothing more is taken.
    return Take(ByteSource(nppm).ReadField(kNppmBytes));
}

// The segments are one run of bytes, cut at arbitrary places.
std::vector<std::uint8_t> PackedHeaderList::Take(std::size_t count) {
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < count && !segments_.empty()) {
        ByteSpan& rest = segments_.begin()->second;
        const ByteSpan piece = rest.first(std::min(rest.size(), count - bytes.size()));
        bytes.insert(bytes.end(), piece.begin(), piece.end());
        rest = rest.subspan(piece.size());
        // Empty bodies are dropped here too; one left in front would keep the loop from ending.
        if (rest.empty()) segments_.erase(segments_.begin());
    }
    return bytes;
}

}  // namespace j2k
