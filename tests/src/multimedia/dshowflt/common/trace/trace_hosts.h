// The host programs of the trace tests, and what the one that traces numbered lines tells the test
// in a named mapping, which outlives the host.
#pragma once

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/src/multimedia/dshowflt/host/child_process.h"

inline constexpr DWORD kTraceHostPatienceMs = 20'000;

// Runs a host program beside this one with the log and these arguments, and returns its exit code:
// -1 when it hangs.
inline int RunTraceHost(const char* name, const std::filesystem::path& log,
                        const std::string& arguments) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    const std::filesystem::path host = std::filesystem::path(self).replace_filename(name);
    std::string command;
    for (const std::string& argument : {host.string(), log.string()}) {
        command.append("\"").append(argument).append("\" ");
    }
    return RunProcess(command.append(arguments), kTraceHostPatienceMs);
}

inline std::string Contents(const std::filesystem::path& path) {
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

inline constexpr int kTracingThreads = 6;

struct TracedLines {
    // Lines whose trace call has returned, per thread.
    std::array<LONG, kTracingThreads> Returned;
    // Set when the exit found a lock of the trace facility held: a thread died inside it.
    LONG DiedInsideALock;
    LONG DiedInsideTheWritersLock;
    // The first failure raised while the process exits, 0 when none: the loader swallows one that
    // ends a module's exit, and the process still ends as it was asked to.
    DWORD FailureAtExit;
    // What the modules did with the log as the process exited.
    LONG OpensAtExit, OpensRefusedAtExit, WritesAtExit;
};

// Thread `thread`'s line `line`: "thread line", padded to `width`.
inline std::string NumberedLine(int thread, int line, std::size_t width = 0) {
    std::string text = std::to_string(thread) + " " + std::to_string(line);
    if (text.size() < width) text.resize(width, '.');
    return text;
}

// The returned lines that the log lacks, or holds out of order.
inline long LinesLost(const std::string& log, const TracedLines& traced) {
    std::vector<long> next(kTracingThreads);
    long lost = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        int thread = 0;
        long number = 0;
        if (std::sscanf(line.c_str(), "%d %ld", &thread, &number) != 2) continue;
        if (thread < 0 || thread >= kTracingThreads || number < next[thread]) continue;
        lost += number - next[thread];
        next[thread] = number + 1;
    }
    for (int thread = 0; thread < kTracingThreads; ++thread) {
        lost += std::max<long>(0, traced.Returned[thread] - next[thread]);
    }
    return lost;
}
