// Frames the markers and marker segments of a codestream. What a body means is up to the caller.
#pragma once

#include "j2k/codestream/io/byte_sink.h"
#include "j2k/codestream/io/byte_source.h"
#include "j2k/codestream/markers/marker_codes.h"

namespace j2k {

struct MarkerScan {
    bool Strict = false;  // Accept only the codes that may stand among packets: SOT and above.
    bool Search = false;  // Pass over whatever is not an acceptable marker.
};

// The body is a view of the source's bytes, so a copy of the record stays valid as long as they do.
class MarkerSegment {
public:
    // Reads the next marker with its body. Reserved markers are skipped. Anything else that is not
    // accepted (other bytes, EOC, an SOT or SOP of the wrong length) is left in the source.
    bool Read(ByteSource& source, MarkerScan scan = {});

    MarkerCode GetCode() const { return code_; }
    int GetLength() const { return static_cast<int>(body_.size()); }
    ByteSpan GetData() const { return body_; }

private:
    MarkerCode code_ = kNoMarker;
    ByteSpan body_;
};

// Writes a marker and the length field for a body of `bodyBytes`.
void BeginSegment(ByteSink& sink, MarkerCode code, std::int64_t bodyBytes);

}  // namespace j2k
