// An output pin that pushes samples, in buffers of the peer's allocator or else of a plain one.
//
// Buffers are taken and delivered on the streaming thread; flushes come from another, under the
// filter lock.
#pragma once

#include <atomic>

#include "src/multimedia/dshowflt/baseclasses/base_pin.h"

// Whether all the buffers together have a size that an allocator can compute without overflow.
bool FitsOneAllocation(const ALLOCATOR_PROPERTIES& properties);

class CBaseOutputPin : public CBasePin, public LatchedErrors {
public:
    explicit CBaseOutputPin(CBaseFilter& filter) : CBasePin(filter, PINDIR_OUTPUT) {}

    HRESULT Active() override;
    // Decommits the allocator, which ends a wait for a buffer.
    HRESULT Inactive() override;

    // Sets the allocator's properties, starting from what the peer requires.
    virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request) = 0;

    // Waits for a free buffer unless the flags say otherwise. A flush or a stop ends the wait.
    HRESULT GetDeliveryBuffer(ComPtr<IMediaSample>& sample, DWORD flags = 0,
                              REFERENCE_TIME* start = nullptr, REFERENCE_TIME* stop = nullptr);
    // The size of the buffers that were agreed on; zero without a connection.
    LONG BufferSize() const;

    HRESULT Deliver(IMediaSample* sample);
    HRESULT DeliverEndOfStream();
    HRESULT DeliverBeginFlush();
    HRESULT DeliverEndFlush();
    HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

protected:
    HRESULT CheckConnect(IPin* peer) override;
    HRESULT CompleteConnect(IPin*) override { return DecideAllocator(); }
    void BreakConnect() override;

private:
    void ReportTransformError(HRESULT hr) override;
    HRESULT DecideAllocator();
    HRESULT TryAllocator(const ComPtr<IMemAllocator>& allocator, ALLOCATOR_PROPERTIES request);
    void EndBufferWait();

    ComPtr<IMemInputPin> receiver_;
    Guarded<ComPtr<IMemAllocator>> allocator_;
    std::atomic<bool> flushing_ = false;
    std::atomic<bool> waitingForBuffer_ = false;
    bool decommittedForFlush_ = false;
};
