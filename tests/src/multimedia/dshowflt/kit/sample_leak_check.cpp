#include "tests/src/multimedia/dshowflt/kit/sample_leak_check.h"

#include <gtest/gtest.h>

namespace {

// How many of its buffers the allocator cannot hand out, committed again: a decommitted allocator
// keeps the buffers that are out until they come back.
int SamplesOut(IMemAllocator& allocator) {
    ALLOCATOR_PROPERTIES properties{};
    if (FAILED(allocator.GetProperties(&properties)) || properties.cBuffers <= 0) return 0;
    if (FAILED(allocator.Commit())) return 0;
    const int out = properties.cBuffers - FreeBuffers(allocator);
    allocator.Decommit();
    return out;
}

}  // namespace

int FreeBuffers(IMemAllocator& allocator) {
    std::vector<ComPtr<IMediaSample>> taken;
    for (ComPtr<IMediaSample> sample;
         allocator.GetBuffer(sample.Put(), nullptr, nullptr, AM_GBF_NOWAIT) == S_OK;) {
        taken.push_back(std::move(sample));
    }
    return static_cast<int>(taken.size());
}

SampleLeakCheck::SampleLeakCheck(std::initializer_list<HMODULE> modules) {
    for (const HMODULE module : modules) imports_.emplace_back(module, "CoCreateInstance", Create);
}

SampleLeakCheck::~SampleLeakCheck() {
    imports_.clear();
    EXPECT_EQ(Outstanding(), 0);
    // All of it, so that a test of the heap sees nothing of the check.
    const std::lock_guard lock(lock_);
    std::vector<ComPtr<IMemAllocator>>().swap(made_);
}

int SampleLeakCheck::Outstanding() {
    const std::lock_guard lock(lock_);
    int out = 0;
    for (const ComPtr<IMemAllocator>& allocator : made_) out += SamplesOut(*allocator.Get());
    return out;
}

HRESULT WINAPI SampleLeakCheck::Create(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                                       void** out) {
    // Not through this module's own imports, which lead back here.
    static const auto create = reinterpret_cast<decltype(&CoCreateInstance)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ole32.dll"), "CoCreateInstance")));
    const HRESULT hr = create(clsid, outer, context, iid, out);
    if (SUCCEEDED(hr) && clsid == CLSID_MemoryAllocator) {
        ComPtr<IMemAllocator> allocator;
        static_cast<IUnknown*>(*out)->QueryInterface(IID_IMemAllocator, allocator.PutVoid());
        const std::lock_guard lock(lock_);
        if (allocator) made_.push_back(std::move(allocator));
    }
    return hr;
}
