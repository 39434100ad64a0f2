// A renderer that keeps what it receives, and an allocator for it that misbehaves on request.
//
// The public fields are set before the filters connect; the functions may be called at any time.
#pragma once

#include <functional>

#include "src/multimedia/dshowflt/baseclasses/input_pin.h"
#include "tests/src/multimedia/dshowflt/kit/frame.h"

// The platform's allocator, with a will of its own.
class TestAllocator final : public CUnknown, public IMemAllocator {
public:
    TestAllocator() { CreateComObject(CLSID_MemoryAllocator, IID_IMemAllocator, inner_); }

    DELEGATE_IUNKNOWN
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* request,
                               ALLOCATOR_PROPERTIES* granted) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* out) override {
        return inner_->GetProperties(out);
    }
    STDMETHODIMP Commit() override { return inner_->Commit(); }
    STDMETHODIMP Decommit() override { return inner_->Decommit(); }
    STDMETHODIMP GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                           DWORD flags) override;
    STDMETHODIMP ReleaseBuffer(IMediaSample* sample) override {
        return inner_->ReleaseBuffer(sample);
    }

    // How many buffers have not come back. For a stopped graph.
    int BuffersInUse();

    LONG Buffers = 0;     // What is granted, whatever is asked; zero grants the request.
    LONG ExtraBytes = 0;  // Added to each buffer.
    LONG Alignment = 1;
    // Sees each buffer as it is handed out, and how many went before it.
    std::function<void(int index, IMediaSample* sample)> OnBuffer;

private:
    ComPtr<IMemAllocator> inner_;
    int handedOut_ = 0;
};

class TestSink final : public CBaseFilter, public IAMFilterMiscFlags {
public:
    TestSink() : CBaseFilter(nullptr, GUID_NULL) {}

    DELEGATE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &pin_ : nullptr; }
    CBaseInputPin& Input() { return pin_; }

    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP Stop() override;

    std::vector<Frame> Frames() const;
    std::vector<int> Indices() const;
    int EndsOfStream() const;
    // False if so many frames have not arrived within a generous time.
    bool WaitForFrames(std::size_t count) const;

    std::function<bool(const CMediaType&)> Accepts = [](const CMediaType&) { return true; };
    const ComPtr<TestAllocator> Allocator{new TestAllocator};
    bool InsistsOnAllocator = false;
    // As a video renderer does: Receive does not return until the filter runs, flushes or stops.
    bool BlocksWhilePaused = false;
    bool KeepsFrames = true;
    // Called on the streaming thread. A frame for which OnFrame fails is not kept.
    std::function<HRESULT(IMediaSample*)> OnFrame;
    std::function<void(REFERENCE_TIME start)> OnSegment;
    std::function<void()> OnEnd;

private:
    class Pin final : public CBaseInputPin {
    public:
        explicit Pin(TestSink& sink) : CBaseInputPin(sink), sink_(sink) {}
        HRESULT CheckMediaType(const CMediaType& type) override;
        STDMETHODIMP GetAllocator(IMemAllocator** allocator) override;
        STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
        STDMETHODIMP Receive(IMediaSample* sample) override;
        STDMETHODIMP EndOfStream() override;
        STDMETHODIMP BeginFlush() override;
        STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    private:
        TestSink& sink_;
    };

    void ReportCompletion();

    Pin pin_{*this};
    mutable CCritSec lock_;
    std::vector<Frame> frames_;
    int endsOfStream_ = 0;
    bool completionDue_ = false;
};
