// A source filter that tests drive by hand, or that plays a clip on a thread of its own.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "src/multimedia/dshowflt/baseclasses/output_pin.h"
#include "tests/src/multimedia/dshowflt/kit/frame.h"

class TestSource final : public CBaseFilter {
public:
    // The buffers have the type's sample size unless `bufferSize` says otherwise.
    explicit TestSource(const CMediaType& type, LONG bufferSize = 0)
        : CBaseFilter(nullptr, GUID_NULL), Type(type), bufferSize_(bufferSize) {}

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &pin_ : nullptr; }
    CBaseOutputPin& Output() { return pin_; }

    STDMETHODIMP Pause() override;
    STDMETHODIMP Stop() override;

    // Delivers one frame on the calling thread.
    HRESULT Push(const Frame& frame);

    // Whenever the filter is not stopped, a thread sends a segment, frames from the present
    // position to `count`, and end of stream. It gives up at the first frame that is refused.
    using Clip = std::function<void(int index, IMediaSample* sample)>;
    void Play(int count, Clip clip);
    // Flushes, and plays on from `index`.
    void Seek(int index);

    CMediaType Type;  // What the next connection is made with.
    std::atomic<int> QualityMessages = 0;

private:
    class Pin final : public CBaseOutputPin {
    public:
        explicit Pin(TestSource& source) : CBaseOutputPin(source), source_(source) {}
        HRESULT CheckMediaType(const CMediaType& type) override;
        HRESULT GetMediaType(int position, CMediaType& type) override;
        HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request) override;
        STDMETHODIMP Notify(IBaseFilter*, Quality) override;

    private:
        TestSource& source_;
    };

    void StartThread();
    void Stream();

    const LONG bufferSize_;
    Pin pin_{*this};
    Clip clip_;
    int count_ = 0;
    int position_ = 0;
    std::jthread thread_;
};
