#include "src/multimedia/dshowflt/common/trace/byte_traces.h"

#include <algorithm>

#include "src/multimedia/dshowflt/common/system/text.h"
#include "src/multimedia/dshowflt/common/trace/trace.h"

namespace {

constexpr int kBytesPerLine = 16;
constexpr int kCharsPerByte = 3;

std::span<const BYTE> BytesToTrace(const void* bytes, int count) {
    if (!IsTracing() || !bytes || count <= 0) return {};
    return {static_cast<const BYTE*>(bytes), static_cast<std::size_t>(count)};
}

}  // namespace

void TraceBytes(const void* bytes, int count) {
    char text[kTraceLineSize] = {};
    const int shown = std::min<int>(count, (kTraceLineSize - 1) / kCharsPerByte);
    for (const BYTE value : BytesToTrace(bytes, shown)) ExtendText(text, " %02x", value);
    if (*text) TraceOutput(text);
}

void TraceHexLine(const void* bytes, int count) {
    char digits[kCharsPerByte * kBytesPerLine + 1] = {};
    char characters[kBytesPerLine + 1] = {};
    for (const BYTE value : BytesToTrace(bytes, std::min(count, kBytesPerLine))) {
        ExtendText(digits, "%02X ", value);
        ExtendText(characters, "%c", value >= ' ' && value <= '~' ? value : '.');
    }
    if (*digits) Trace("\n %-*s %s", kCharsPerByte * kBytesPerLine, digits, characters);
}

void TraceHexLines(const char* label, const void* bytes, int count) {
    if (label) Trace("%s", label);
    const std::span<const BYTE> all = BytesToTrace(bytes, count);
    for (std::size_t start = 0; start < all.size(); start += kBytesPerLine) {
        TraceHexLine(&all[start], all.size() - start);
    }
}

void TraceHexDump(const char* label, const void* bytes, int size) {
    Trace("\n%s (%d):", label, size);
    TraceHexLine(bytes, size);
    if (!bytes || size <= kBytesPerLine) return;
    const int last = std::min(size - kBytesPerLine, kBytesPerLine);
    TraceHexLine(static_cast<const BYTE*>(bytes) + size - last, last);
}
