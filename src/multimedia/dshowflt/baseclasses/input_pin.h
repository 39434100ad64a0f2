// An input pin that has samples pushed to it, in buffers of its own allocator or of the peer's.
#pragma once

#include <atomic>

#include "src/multimedia/dshowflt/baseclasses/base_pin.h"

class CBaseInputPin : public CBasePin, public IMemInputPin {
public:
    explicit CBaseInputPin(CBaseFilter& filter) : CBasePin(filter, PINDIR_INPUT) {}

    DELEGATE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    // The allocator in use; before the peer has named one, a plain one that the pin proposes.
    STDMETHODIMP GetAllocator(IMemAllocator** allocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    STDMETHODIMP ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) override;
    STDMETHODIMP ReceiveCanBlock() override { return S_OK; }

    // A new run starts with neither a flush nor an error left over from the last.
    HRESULT Active() override;

    // S_OK while samples are welcome, S_FALSE during a flush, and otherwise the reason why not.
    HRESULT CheckStreaming() const;
    bool IsFlushing() const { return flushing_; }
    // Refuses every sample from now until the next flush or run.
    void SetRunTimeError() { runTimeError_ = true; }
    // Hands a quality message to the application's sink, or else to the upstream pin.
    HRESULT PassNotify(const Quality& quality);

protected:
    void BreakConnect() override { allocator_.Set(nullptr); }

private:
    Guarded<ComPtr<IMemAllocator>> allocator_;
    std::atomic<bool> flushing_ = false;
    std::atomic<bool> runTimeError_ = false;
};
