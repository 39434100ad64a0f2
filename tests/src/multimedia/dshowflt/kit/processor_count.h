// While it lives, a module sees this many processors, and its new filters take as many workers.
#pragma once

#include "tests/src/multimedia/dshowflt/host/module_image.h"

class ProcessorCount {
public:
    ProcessorCount(HMODULE module, DWORD count) : import_(module, "GetSystemInfo", Describe) {
        count_ = count;
    }

private:
    static void WINAPI Describe(SYSTEM_INFO* info) {
        GetNativeSystemInfo(info);
        info->dwNumberOfProcessors = count_;
    }

    static inline DWORD count_ = 1;
    ReplacedImport import_;
};
