// The host programs' scenarios, each run as a host would: unload either module while the other
// traces, exit while threads trace, free a module while another thread traces. A short form; with
// QVMJ2K_FULL_STRESS set, 2,000 runs of each, or as many as it says when that is above 1.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "src/multimedia/dshowflt/baseclasses/com/handles.h"
#include "tests/src/multimedia/dshowflt/common/trace/trace_hosts.h"

namespace {

struct Scenario {
    const char* name;
    int runs, fullRuns;
};

class SharedLogStress : public testing::TestWithParam<Scenario> {};

// GoogleTest allows no hyphens in the names of parameterised tests, so "leave-first" becomes
// "leavefirst".
std::string NameOf(const testing::TestParamInfo<Scenario>& scenario) {
    std::string name = scenario.param.name;
    std::erase(name, '-');
    return name;
}

INSTANTIATE_TEST_SUITE_P(, SharedLogStress,
                         testing::Values(Scenario{"leave-first", 3, 2000},
                                         Scenario{"leave-second", 3, 2000},
                                         Scenario{"exit", 6, 2000}, Scenario{"free", 3, 2000}),
                         NameOf);

TEST_P(SharedLogStress, NoHostHangsOrCrashesOrLosesALine) {
    const Scenario scenario = GetParam();
    const char* full = std::getenv("QVMJ2K_FULL_STRESS");
    // Unset gives the short form; "1", or text that atoi reads as 0, gives the full count; "50"
    // gives 50 runs.
    const int runs = !full                 ? scenario.runs
                     : std::atoi(full) > 1 ? std::atoi(full)
                                           : scenario.fullRuns;
    const std::filesystem::path log =
        std::filesystem::absolute(std::string(scenario.name) + ".log");
    // The process id keeps test programs that run at the same time from sharing one mapping.
    char name[64];
    std::snprintf(name, sizeof name, "SharedLogStress.%lu", GetCurrentProcessId());
    // The host reports its counts through this named memory. As this process holds the mapping,
    // the counts can still be read after the host has crashed or been ended.
    const UniqueHandle mapping(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                  sizeof(TracedLines), name));
    auto* traced = static_cast<TracedLines*>(MapViewOfFile(mapping.Get(), FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(traced, nullptr);

    int hangs = 0, crashes = 0, empty = 0, losing = 0, diedInside = 0, diedInsideWriter = 0;
    long lost = 0, unexplained = 0;
    for (int run = 0; run < runs; ++run) {
        // Each run starts with no log and cleared counts, or lines of an earlier run would hide a
        // loss.
        std::filesystem::remove(log);
        *traced = {};
        const int code =
            RunTraceHost("tracing_host.exe", log, std::string(scenario.name) + " " + name);
        // An exit code of -1 stands for a hang and is kept out of the crashes below, though a
        // failure noted at exit still counts as a crash.
        hangs += code == -1;
        crashes += (code != -1 && code != 0) || traced->FailureAtExit != 0;
        const std::string text = Contents(log);
        // Only a file that was made but never filled counts here; a log that does not exist is not
        // called empty.
        const bool emptyLog = std::filesystem::exists(log) && text.empty();
        empty += emptyLog;
        diedInside += traced->DiedInsideALock != 0;
        diedInsideWriter += traced->DiedInsideTheWritersLock != 0;
        // A line that a thread was tracing as it died never returned, and is not counted.
        const long runLost = LinesLost(text, *traced);
        // Lines whose trace call returned but which are not in the log. If 2 runs lose 3 lines
        // each, lost becomes 6 and losing 2.
        lost += runLost;
        losing += runLost > 0;
        // Separates losses that no thread's death inside a lock can account for. This number is
        // only printed, as a hint where to look; the test fails on any loss.
        if (!traced->DiedInsideALock) unexplained += runLost;
        // Only runs that went wrong get a line of their own, so that thousands of good ones do not
        // bury them.
        if (runLost > 0 || emptyLog || code != 0 || traced->FailureAtExit != 0) {
            long returned = 0;
            for (const LONG count : traced->Returned) returned += count;
            std::printf(
                "%s run %d: exit code %d, failure at exit 0x%08lX, %ld of %ld lines lost, log of "
                "%zu bytes; at exit %ld opens, %ld refused as in use, %ld writes%s%s\n",
                scenario.name, run, code, traced->FailureAtExit, runLost, returned, text.size(),
                traced->OpensAtExit, traced->OpensRefusedAtExit, traced->WritesAtExit,
                traced->DiedInsideALock ? ", a thread died inside a lock" : "",
                traced->DiedInsideTheWritersLock ? ", the writer's" : "");
        }
    }
    std::filesystem::remove(log);
    UnmapViewOfFile(traced);
    // Printed after good runs too: it shows how often a thread really died inside a lock, and so
    // how much the result proves.
    std::printf(
        "%s: runs %d hangs %d crashes %d empty-logs %d lines-lost %ld in-runs %d "
        "where-no-thread-died-in-a-lock %ld; died-in-a-lock %d in-the-writers %d\n",
        scenario.name, runs, hangs, crashes, empty, lost, losing, unexplained, diedInside,
        diedInsideWriter);
    // Checked after the last run, so one bad run does not stop the others from being counted.
    EXPECT_EQ(hangs, 0);
    EXPECT_EQ(crashes, 0);
    EXPECT_EQ(empty, 0);
    // However the other threads died.
    EXPECT_EQ(lost, 0);
}

}  // namespace
