/*
 * Finds the next marker in a byte source and frames its segment, or writes the front of one.
 * MarkerSegment::Read has ReadCode pick a code, which IsAcceptable vets by peeking at what
 * follows, and then takes the body as a view. The code is stored last, so a failed read leaves the
 * record empty, though the source may have moved on.
 */
#include "j2k/codestream/markers/marker_segment.h"

#include "j2k/codestream/error.h"

namespace j2k {
namespace {

bool HasBody(MarkerCode code) {
    return code != kSOC && code != kSOD && code != kEPH;
}

// Looks at a copy of the source, which stands just past the code.
bool IsAcceptable(MarkerCode code, ByteSource ahead, MarkerScan scan) {
    if (code == kEOC || (scan.Strict && code < kSOT)) return false;
    // In damaged packets, an unknown code's "length" would make the search skip good ones.
    if (scan.Strict && scan.Search && code > kSOD) return false;
    if (code != kSOT && code != kSOP) return true;
    const int length = static_cast<int>(ahead.ReadField(kLengthFieldBytes));
    // A whole SOT is 12 bytes, so its length field must say 10; that of a SOP must say 4. A field
    // cut short passes here, and Read then fails on it.
    return ahead.IsExhausted() || length + kMarkerBytes == (code == kSOT ? kSotBytes : kSopBytes);
}

MarkerCode ReadCode(ByteSource& source, MarkerScan scan) {
    while (!source.IsExhausted()) {
        if (source.ReadByte() != kMarkerPrefix) {
            if (scan.Search) continue;
            source.UnreadByte();
            break;
        }
        const auto code = static_cast<MarkerCode>(kMarkerPrefix << 8 | source.ReadByte());
        if (source.IsExhausted()) break;
        if (IsAcceptable(code, source, scan)) {
            if (code < kFirstReservedMarker || code > kLastReservedMarker) return code;
        } else if (scan.Search) {
            // In a strict search, FF FF 90 is first refused as code FFFF; going back one byte lets
            // FF 90 be found.
            source.UnreadByte();  // The second byte may itself begin a marker.
        } else {
            source.UnreadWord();
            break;
        }
    }
    return kNoMarker;
}

}  // namespace

bool MarkerSegment::Read(ByteSource& source, MarkerScan scan) {
    *this = {};
    const MarkerCode code = ReadCode(source, scan);
    if (code == kNoMarker) return false;
    if (HasBody(code)) {
        const std::uint32_t length = source.ReadField(kLengthFieldBytes);
        // A smaller length would wrap around in the unsigned subtraction below.
        if (length < kLengthFieldBytes) return false;
        const ByteSpan body = source.ReadBytes(length - kLengthFieldBytes);
        if (source.IsExhausted()) return false;
        body_ = body;
    }
    code_ = code;
    return true;
}

void BeginSegment(ByteSink& sink, MarkerCode code, std::int64_t bodyBytes) {
    Require(bodyBytes <= kMaxSegmentBody, J2kStatus::InvalidParameters);
    sink.PutWord(code);
    sink.PutWord(static_cast<std::uint32_t>(bodyBytes + kLengthFieldBytes));
}

}  // namespace j2k
