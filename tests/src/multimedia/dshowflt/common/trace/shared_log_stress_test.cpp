// The host programs' scenarios, each run as a host would: unload either module while the other
// traces, exit while threads trace, free a module while another thread traces. A short form; with
// QVMJ2K_FULL_STRESS set, 2,000 runs of each.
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
    const int runs = full ? scenario.fullRuns : scenario.runs;
    const std::filesystem::path log =
        std::filesystem::absolute(std::string(scenario.name) + ".log");
    char name[64];
    std::snprintf(name, sizeof name, "SharedLogStress.%lu", GetCurrentProcessId());
    const UniqueHandle mapping(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                  sizeof(TracedLines), name));
    auto* traced = static_cast<TracedLines*>(MapViewOfFile(mapping.Get(), FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(traced, nullptr);

    int hangs = 0, crashes = 0, empty = 0, losing = 0, diedInside = 0, diedInsideWriter = 0;
    long lost = 0, unexplained = 0;
    for (int run = 0; run < runs; ++run) {
        std::filesystem::remove(log);
        *traced = {};
        const int code =
            RunTraceHost("tracing_host.exe", log, std::string(scenario.name) + " " + name);
        hangs += code == -1;
        crashes += code != -1 && code != 0;
        const std::string text = Contents(log);
        empty += std::filesystem::exists(log) && text.empty();
        diedInside += traced->DiedInsideALock != 0;
        diedInsideWriter += traced->DiedInsideTheWritersLock != 0;
        const long runLost = LinesLost(text, *traced);
        lost += runLost;
        losing += runLost > 0;
        // Lines may be lost only where a thread died inside a lock, and took them with it.
        if (!traced->DiedInsideALock) unexplained += runLost;
    }
    std::filesystem::remove(log);
    UnmapViewOfFile(traced);
    std::printf(
        "%s: runs %d hangs %d crashes %d empty-logs %d lines-lost %ld in-runs %d "
        "where-no-thread-died-in-a-lock %ld; died-in-a-lock %d in-the-writers %d\n",
        scenario.name, runs, hangs, crashes, empty, lost, losing, unexplained, diedInside,
        diedInsideWriter);
    EXPECT_EQ(hangs, 0);
    EXPECT_EQ(crashes, 0);
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(unexplained, 0);
}

}  // namespace
