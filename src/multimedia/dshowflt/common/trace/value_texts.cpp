/*
 * Turns values into short strings that can go straight into a trace line, with no memory for the
 * caller to supply or free. Known codes yield literals from constant tables, while made-up texts
 * go into thread-local buffers, so threads share nothing and need no lock. Functions that are
 * likely to appear several times in one line rotate through a ring of buffers; the others have a
 * single one. FormatEventParams, FormatVariant and FormatReferenceTime build on other functions
 * here and so use up those functions' buffers too.
 */
#include "src/multimedia/dshowflt/common/trace/value_texts.h"

#include <dvdevcod.h>

#include <cstdlib>
#include <iterator>

#include "src/multimedia/dshowflt/common/system/text.h"
#include "src/multimedia/dshowflt/common/trace/code_table.h"
#include "src/multimedia/dshowflt/common/trace/trace.h"

namespace {

using ValueRing = TextRing<4, 100>;

constexpr std::int64_t kKilobyte = 1024;
constexpr std::int64_t kMegabyte = kKilobyte * kKilobyte;
constexpr std::int64_t kFewBytes = 10000;

constexpr CodeTable<4> kDllReasons({CODE_NAME(DLL_PROCESS_DETACH), CODE_NAME(DLL_PROCESS_ATTACH),
                                    CODE_NAME(DLL_THREAD_ATTACH), CODE_NAME(DLL_THREAD_DETACH)});
constexpr CodeTable<3> kFilterStates({{State_Stopped, "Stopped"},
                                      {State_Paused, "Paused"},
                                      {State_Running, "Running"}});
constexpr CodeTable<5> kDvdDomains({CODE_NAME(DVD_DOMAIN_FirstPlay),
                                    CODE_NAME(DVD_DOMAIN_VideoManagerMenu),
                                    CODE_NAME(DVD_DOMAIN_VideoTitleSetMenu),
                                    CODE_NAME(DVD_DOMAIN_Title), CODE_NAME(DVD_DOMAIN_Stop)});
constexpr CodeTable<3> kRenderDevices({{1, "VMR_RENDER_DEVICE_OVERLAY"},
                                       {2, "VMR_RENDER_DEVICE_VIDMEM"},
                                       {4, "VMR_RENDER_DEVICE_SYSMEM"}});

// In the order in which they are listed.
constexpr CodeNameEntry kSocketEvents[] = {{0x01, "FD_READ"},    {0x02, "FD_WRITE"},
                                           {0x10, "FD_CONNECT"}, {0x20, "FD_CLOSE"},
                                           {0x04, "FD_OOB"},     {0x08, "FD_ACCEPT"}};

// The unit falls by thousands until it no longer exceeds the size: 1234567 gives 1, then 234 and
// 567, so "1 234 567". Zero stops at unit 1 and prints "0". Only the leading group is taken from
// the signed value, so it alone carries the minus.
const char* FormatDigitGroups(std::span<char> out, std::int64_t value) {
    // FormatLargeNumber names the values near both limits first, so INT64_MIN, whose absolute
    // value does not fit, does not get here.
    const std::int64_t size = std::abs(value);
    std::int64_t unit = 1'000'000'000;
    while (unit > 1 && unit > size) unit /= 1000;
    FormatText(out, "%lld", value / unit);
    while ((unit /= 1000) > 0) ExtendText(out, " %03lld", size / unit % 1000);
    return out.data();
}

const char* FormatByteSize(std::span<char> out, std::int64_t value) {
    if (value >= -kFewBytes && value < kFewBytes) return FormatText(out, "%lld bytes", value);
    // A negative size stays in KB down to -1 MB: below, the whole megabytes carry the sign, and a
    // quotient of 0 would lose it.
    if (value >= -kMegabyte && value < 1000 * kKilobyte) {
        return FormatText(out, "%lldKB", value / kKilobyte);
    }
    // The remainder is cut to thousandths, not rounded: 1536000 is 1 MB and 487424 bytes, shown as
    // "1.464MB".
    return FormatText(out, "%lld.%03lldMB", value / kMegabyte,
                      std::abs(value) % kMegabyte * 1000 / kMegabyte);
}

// The time code has a decimal digit in each nibble, units before tens, hours first.
const char* FormatDvdTime(std::span<char> out, DWORD timeCode, int framesPerSecond) {
    const auto digit = [timeCode](int index) {
        return static_cast<int>(timeCode >> 4 * index) & 0xF;
    };
    // Each field is a byte, with the hours in the lowest: 0x12453001 reads as 01:30:45 and frame
    // 12.
    const auto field = [&](int index) { return 10 * digit(2 * index + 1) + digit(2 * index); };
    // The two highest bits are masked off, as they are no part of the frame number.
    const int frames = 10 * (digit(7) & 3) + digit(6);
    const int milliseconds = MulDiv(frames, 1000, framesPerSecond);
    const int seconds = (field(0) * 60 + field(1)) * 60 + field(2);
    // For the time above at 25 frames a second, the milliseconds are 480 and the bracket holds
    // "5445.480s". The bracket is empty while tracing is off.
    return FormatText(out, "(EC_DVD_CURRENT_TIME, %d%d:%d%d:%d%d.%03d[%s])", digit(1), digit(0),
                      digit(3), digit(2), digit(5), digit(4), milliseconds,
                      FormatMilliseconds(seconds * 1000 + milliseconds));
}

const char* GetRenderDeviceName(int device) {
    if (const char* name = kRenderDevices.Find(device)) return name;
    thread_local char text[50];
    return FormatText(text, "Unknown device (%d)", device);
}

// Null means an ordinary value. The lower limit is -INT64_MAX, so INT64_MIN is not matched.
const char* NameOfLimit(std::int64_t value) {
    if (value == INT64_MAX) return "MAX_INT64";
    return value == -INT64_MAX ? "MIN_INT64" : nullptr;
}

}  // namespace

const char* GetDllReasonName(DWORD reason) {
    const char* name = kDllReasons.Find(reason);
    return name ? name : "Unknown";
}

const char* GetFilterStateName(int state) {
    if (const char* name = kFilterStates.Find(state)) return name;
    // Written only for an unlisted state, so a call that finds a name leaves an earlier text
    // intact.
    thread_local char text[30];
    return FormatText(text, "Unknown (%d)", state);
}

const char* GetDvdDomainName(int domain) {
    if (const char* name = kDvdDomains.Find(domain)) return name;
    thread_local char text[50];
    return FormatText(text, "Unknown domain (%d)", domain);
}

const char* FormatEventParams(long code, LONG_PTR first, LONG_PTR second) {
    thread_local char text[100];
    // The events named below are read from the low 32 bits; the default case prints both
    // parameters in full.
    const auto low = static_cast<int>(first);
    switch (code) {
    case EC_DVD_DOMAIN_CHANGE:
        return FormatText(text, "(EC_DVD_DOMAIN_CHANGE, %s)", GetDvdDomainName(low));
    case EC_VIDEO_SIZE_CHANGED:
        // The width is in the low word: 0x024002D0 shows as 720 x 576.
        return FormatText(text, "(EC_VIDEO_SIZE_CHANGED, %d x %d)", LOWORD(low), HIWORD(low));
    case EC_VMR_RENDERDEVICE_SET:
        return FormatText(text, "(EC_VMR_RENDERDEVICE_SET, %s)", GetRenderDeviceName(low));
    case EC_DVD_CURRENT_TIME: return FormatDvdTime(text, low, second ? 30 : 25);
    default:
        return FormatText(text, "(%s, 0x%08zX[%td], 0x%08zX[%td])", GetEventCodeName(code),
                          static_cast<std::size_t>(first), std::ptrdiff_t{first},
                          static_cast<std::size_t>(second), std::ptrdiff_t{second});
    }
}

const char* FormatDouble(double value) {
    thread_local ValueRing texts;
    return FormatText(texts.Next(), "%f", value);
}

const char* FormatInt64(std::int64_t value) {
    thread_local ValueRing texts;
    return FormatText(texts.Next(), "%lld", value);
}

const char* FormatUInt64(std::uint64_t value) {
    thread_local ValueRing texts;
    return FormatText(texts.Next(), "%llu", value);
}

// Numbers live in the rings of FormatInt64, FormatUInt64 and FormatDouble, so direct calls of
// those also push out a variant's text. Only strings and unlisted types use the ring here.
const char* FormatVariant(const VARIANT& value) {
    thread_local ValueRing texts;
    switch (value.vt) {
    case VT_I1: return FormatInt64(value.cVal);
    case VT_I2: return FormatInt64(value.iVal);
    case VT_I4:
    case VT_INT: return FormatInt64(value.lVal);
    case VT_I8: return FormatInt64(value.llVal);
    case VT_UI1: return FormatUInt64(value.bVal);
    case VT_UI2: return FormatUInt64(value.uiVal);
    case VT_UI4:
    case VT_UINT: return FormatUInt64(value.ulVal);
    case VT_UI8: return FormatUInt64(value.ullVal);
    case VT_R4: return FormatDouble(value.fltVal);
    case VT_R8: return FormatDouble(value.dblVal);
    case VT_BSTR: return NarrowText(texts.Next(), value.bstrVal);
    // The type is compared whole, so a by-reference or array variant lands here even if its
    // element type is listed.
    default: return FormatText(texts.Next(), "(Type=%8X,val=%08lX)", value.vt, value.ulVal);
    }
}

// Each named bit is cleared once handled, and what remains is shown in hexadecimal: 0x21 gives
// "FD_READ | FD_CLOSE", 0x101 gives "FD_READ | 0x00000100", and 0 gives "0x00000000".
const char* FormatSocketEvents(long events) {
    thread_local ValueRing texts;
    const std::span<char> text = texts.Next();
    // An empty first character means that nothing is written yet, which relies on the ring handing
    // out emptied texts.
    const auto separator = [text] { return text.front() ? " | " : ""; };
    for (const CodeNameEntry& event : kSocketEvents) {
        if (events & event.Code) ExtendText(text, "%s%s", separator(), event.Text);
        events &= ~event.Code;
    }
    if (events != 0 || !text.front()) ExtendText(text, "%s0x%08lX", separator(), events);
    return text.data();
}

const char* FormatMilliseconds(std::int64_t milliseconds) {
    if (!IsTracing()) return "";
    thread_local TextRing<16, 30> texts;
    // Both parts keep the sign: -250 gives 0 and -250, shown as "-250ms", while -1500 gives -1 and
    // -500, shown as "-1.500s" without the second minus.
    const auto [seconds, rest] = std::lldiv(milliseconds, 1000);
    if (seconds == 0) return FormatText(texts.Next(), "%lldms", rest);
    return FormatText(texts.Next(), "%lld.%03llds", seconds, std::abs(rest));
}

const char* FormatReferenceTime(REFERENCE_TIME time) {
    // Tested before the division, which would make a limit look like an ordinary time.
    const char* limit = NameOfLimit(time);
    return limit ? limit : FormatMilliseconds(time / kTicksPerMillisecond);
}

const char* FormatLargeNumber(std::int64_t value) {
    if (const char* limit = NameOfLimit(value)) return limit;
    // The order matters: each test counts on larger values being gone already. INT64_MIN falls
    // into the negative band.
    if (value >= INT64_MAX / 2) return "MAX_INT64/2+";
    if (value >= INT64_MAX / 4) return "MAX_INT64/4+";
    if (value <= -(INT64_MAX / 2)) return "MIN_INT64/2-";
    thread_local TextRing<8, 30> texts;
    return TraceFlags & kTraceDigitGroups ? FormatDigitGroups(texts.Next(), value)
                                          : FormatByteSize(texts.Next(), value);
}
