// The marker codes of ISO/IEC 15444-1 (Table A.2) and the fixed sizes that go with them.
#pragma once

#include <cstdint>

namespace j2k {

enum MarkerCode : std::uint16_t {
    kNoMarker = 0,
    kFirstReservedMarker = 0xFF30,
    kLastReservedMarker = 0xFF3F,
    kSOC = 0xFF4F,
    kSIZ = 0xFF51,
    kCOD = 0xFF52,
    kCOC = 0xFF53,
    kTLM = 0xFF55,
    kPLT = 0xFF58,
    kQCD = 0xFF5C,
    kQCC = 0xFF5D,
    kRGN = 0xFF5E,
    kPOC = 0xFF5F,
    kPPM = 0xFF60,
    kPPT = 0xFF61,
    kCRG = 0xFF63,
    kCOM = 0xFF64,
    kSOT = 0xFF90,
    kSOP = 0xFF91,
    kEPH = 0xFF92,
    kSOD = 0xFF93,
    kEOC = 0xFFD9,
};

inline constexpr int kMarkerPrefix = 0xFF;
inline constexpr int kMarkerBytes = 2;
inline constexpr int kLengthFieldBytes = 2;
inline constexpr int kMaxSegmentBody = 0xFFFF - kLengthFieldBytes;

// Whole segments, with marker and length field.
inline constexpr int kSotBytes = 12;
inline constexpr int kSopBytes = 6;
// SOT and SOD, which every tile-part has.
inline constexpr int kTilePartBytes = kSotBytes + kMarkerBytes;

}  // namespace j2k
