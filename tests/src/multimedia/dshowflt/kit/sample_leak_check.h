// Counts the samples of the platform's memory allocators that are never given back.
//
// While it lives, each memory allocator that the given modules create through COM is kept, and
// when it ends, each must have all of its buffers to hand out again. Only one may live at a time.
#pragma once

#include <dshow.h>

#include <initializer_list>
#include <list>
#include <mutex>
#include <vector>

#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"
#include "tests/src/multimedia/dshowflt/host/module_image.h"

// How many buffers a committed allocator can hand out now.
int FreeBuffers(IMemAllocator& allocator);

class SampleLeakCheck {
public:
    explicit SampleLeakCheck(std::initializer_list<HMODULE> modules);
    SampleLeakCheck(const SampleLeakCheck&) = delete;
    SampleLeakCheck& operator=(const SampleLeakCheck&) = delete;
    ~SampleLeakCheck();

    // The samples that the allocators made so far have out now.
    static int Outstanding();

private:
    static HRESULT WINAPI Create(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                                 void** out);

    static inline std::mutex lock_;
    static inline std::vector<ComPtr<IMemAllocator>> made_;
    std::list<ReplacedImport> imports_;
};
