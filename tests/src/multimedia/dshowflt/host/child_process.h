// Starts other programs for a test.
#pragma once

#include <windows.h>

#include <string>

// Runs a command line and returns its exit code; -1 when it cannot start, or when it has not ended
// within `patienceMs`, and then it is ended.
int RunProcess(std::string command, DWORD patienceMs = INFINITE);
