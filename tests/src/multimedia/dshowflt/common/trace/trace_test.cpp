/*
 * Checks the text the trace library produces, both the lines it emits and the strings its
 * formatters return. A Debugger at the top of a test collects the emitted text, and Take hands
 * over what has come since the previous Take, so the order of traces and takes matters. The tests
 * also change the global TraceFlags, which decides whether lines come out, what prefixes them and
 * how large numbers are written.
 */
#include <dshow.h>
#include <dvdevcod.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <regex>

#include "src/multimedia/dshowflt/common/trace/byte_traces.h"
#include "src/multimedia/dshowflt/common/trace/stopwatch.h"
#include "src/multimedia/dshowflt/common/trace/value_texts.h"
#include "tests/src/multimedia/dshowflt/common/trace/debugger.h"

namespace {

// The pairs hold std::string copies, so all the calls in a list have run before the first
// comparison.
void ExpectTexts(std::initializer_list<std::pair<std::string, std::string>> cases) {
    for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

// The pattern must cover the whole text, so any stray output fails the match too.
void ExpectMatch(const std::string& text, const char* pattern) {
    EXPECT_TRUE(std::regex_match(text, std::regex(pattern))) << text;
}

TEST(Trace, IsSilentUnlessSwitchedOnOrForced) {
    Debugger debugger;
    TraceFlags = kTraceDigitGroups;
    EXPECT_EQ(TraceHResult(E_FAIL, 12, "x.cpp"), E_FAIL);
    EXPECT_STREQ(GetHResultNameIfTracing(E_FAIL), "");
    // A forced line comes out with tracing off, prefixed although no prefix flag is set, and must
    // leave the flags as they were.
    TraceForced("\nforced %d", 1);
    ExpectMatch(debugger.Take(), R"(\r\n\n?\d\d:\d\d:\d\d\.\d{3}: [0-9a-f]{8}: forced 1)");
    EXPECT_EQ(TraceFlags, kTraceDigitGroups);
}

TEST(Trace, FormatsAndPrefixesLines) {
    Debugger debugger;
    TraceHResult(E_FAIL, 12, "x.cpp");
    // The file name holds a %s that must come out verbatim: it is never taken as part of the
    // format.
    TraceAt(3, "100%s.cpp", "%S %d", L"wide", 4);
    EXPECT_EQ(debugger.Take(), "\r\n x.cpp(12): ZEPH Error: E_FAIL \n\r\n 100%s.cpp(3): wide 4");

    TraceFlags |= kTraceTime | kTraceHandleCount | kTraceThreadId;
    // Output is cut at 2047 characters, which loses the 1 at the end of the padding. Without a
    // leading newline there is no prefix, whatever the flags.
    Trace("%5000d", 1);
    EXPECT_EQ(debugger.Take(), std::string(2047, ' '));
    Trace("\nfirst");
    // The gap earns the next line an extra \n. Before the first line it is optional in the
    // pattern, as the time since an earlier trace varies.
    Sleep(150);
    Trace("\n\nafter a pause");
    ExpectMatch(
        debugger.Take(),
        R"(\r\n\n?[\d:.]{13} [ \d-]{4} \w{8}: first\r\n\r\n\n[\d:.]{13} .*: after a pause)");
}

TEST(Trace, ShowsBytes) {
    Debugger debugger;
    const char bytes[] = "0123456789abcdef\1Z";
    TraceBytes(bytes + 15, 2);
    // Sixteen bytes fill a row; the other two are padded by 14 * 3 spaces to keep the text column
    // aligned.
    TraceHexDump("data", bytes, 18);
    EXPECT_EQ(debugger.Take(),
              " 66 01\r\ndata (18):"
              "\r\n 30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66  0123456789abcdef"
              "\r\n 01 5A " +
                  std::string(14 * 3, ' ') + " .Z");
}

TEST(Stopwatch, TracesWhenNamedAndOverItsThreshold) {
    Debugger debugger;
    // Each temporary ends with its statement, so its line, if any, is out before Take.
    CStopwatch("quick %s", 1'000'000).AddElapsed(80);
    CStopwatch().AddElapsed(250);
    CStopwatch("slow %s", 100).AddElapsed(500'000);
    ExpectMatch(debugger.Take(), R"(slow 5\d\d\.\d{3}s)");

    CStopwatch watch;
    ExpectTexts({{watch.FormatElapsed(7), "007ms"}, {watch.FormatElapsed(1000), "1.000s"}});
    watch.AddElapsed(500'000);
    watch.Accumulate();
    watch.AddElapsed(900'000);
    // Restart drops the 900 s not yet accumulated but keeps the 500 s that were; keeping both
    // would give 14. The division absorbs the real time that passes.
    watch.Restart();
    EXPECT_EQ(watch.GetElapsedMs() / 100'000, 5);
}

BOOL WINAPI NoCounter(LARGE_INTEGER*) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

TEST(Stopwatch, FallsBackOnTheTickCount) {
    // Must precede the stopwatch, whose constructor reports the counter's error through hr; the
    // watch still measures afterwards.
    const ReplacedImport counter(GetModuleHandleW(nullptr), "QueryPerformanceCounter", NoCounter);
    HRESULT hr = S_OK;
    CStopwatch watch(nullptr, -1, &hr);
    EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED));
    watch.AddElapsed(500'000);
    EXPECT_EQ(watch.GetElapsedMs() / 100'000, 5);
}

TEST(CodeNames, CoverEachKindOfCode) {
    ExpectTexts({
        {GetHResultName(S_OK), "S_OK"},
        {GetHResultName(0xFEDCBA98), "E_ABORTED_BY_DOWNSTREAM_FILTER"},
        {GetHResultName(0x80070002), "HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)"},
        {GetHResultName(0x80072745), "WSAECONNABORTED = This host aborted the connection."},
        {GetHResultName(0x80072EDF), "Unknown Winsock error (11999=0x00002EDF)"},
        {GetHResultName(0x8005F003), "ZEPHWORKS Raster Error (-3)"},
        {GetHResultName(0x12345678), "0x12345678"},
        {GetEventCodeName(3), "EC_ERRORABORT"},
        {GetEventCodeName(0), "0x00000000"},
        {GetWindowMessageName(0x111), "WM_COMMAND"},
        {GetWindowMessageName(WM_USER), "0x00000400"},
    });
    // Registered messages get numbers from 0xC000 to 0xFFFF that vary, hence a pattern.
    ExpectMatch(GetWindowMessageName(RegisterWindowMessageA("Ours")),
                R"(Reg\(0x0000[C-F]...\)=Ours)");
}

TEST(ValueTexts, FormatNumbersAndEvents) {
    Debugger debugger;
    VARIANT flag{};
    flag.vt = VT_BOOL;
    flag.boolVal = VARIANT_TRUE;
    // Bits without a name follow in hex. INT64_MIN has no positive counterpart, so it gets a text
    // of its own. The DVD time is read from the lowest byte up: 01:23:45 is 3600 + 1380 + 45 =
    // 5025 s.
    ExpectTexts({
        {FormatSocketEvents(0x23), "FD_READ | FD_WRITE | FD_CLOSE"},
        {FormatSocketEvents(0x101), "FD_READ | 0x00000100"},
        {FormatSocketEvents(0), "0x00000000"},
        {FormatMilliseconds(-999), "-999ms"},
        {FormatMilliseconds(-1500), "-1.500s"},
        {FormatLargeNumber(-1'004'567), "-1 004 567"},
        {FormatLargeNumber(1'234'000'000'001), "1234 000 000 001"},
        {FormatLargeNumber(INT64_MIN), "MIN_INT64/2-"},
        {FormatVariant(flag), "(Type=       B,val=0000FFFF)"},
        {FormatEventParams(EC_VIDEO_SIZE_CHANGED, MAKELONG(640, 480), 0),
         "(EC_VIDEO_SIZE_CHANGED, 640 x 480)"},
        {FormatEventParams(EC_DVD_CURRENT_TIME, 0x15'45'23'01, 1),
         "(EC_DVD_CURRENT_TIME, 01:23:45.500[5025.500s])"},
        {FormatEventParams(EC_COMPLETE, 16, 0), "(EC_COMPLETE, 0x00000010[16], 0x00000000[0])"},
    });
    // Without digit groups, sizes take units and KB is truncated: 1023999 / 1024 is just under
    // 1000, hence 999KB.
    TraceFlags &= ~kTraceDigitGroups;
    ExpectTexts({{FormatLargeNumber(-10000), "-10000 bytes"},
                 {FormatLargeNumber(1023999), "999KB"},
                 {FormatLargeNumber(-1572864), "-1.500MB"}});
}

}  // namespace
