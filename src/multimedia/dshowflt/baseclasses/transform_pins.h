// The two pins of a transform filter. They take the locks, and leave the decisions to the filter.
#pragma once

#include "src/multimedia/dshowflt/baseclasses/input_pin.h"
#include "src/multimedia/dshowflt/baseclasses/output_pin.h"

class CTransformFilter;

class CTransformInputPin final : public CBaseInputPin {
public:
    explicit CTransformInputPin(CTransformFilter& filter);

    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    HRESULT CheckMediaType(const CMediaType& type) override;
    HRESULT SetMediaType(const CMediaType& type) override;

private:
    CTransformFilter& transform_;
};

class CTransformOutputPin final : public CBaseOutputPin {
public:
    explicit CTransformOutputPin(CTransformFilter& filter);

    // Also answers IMediaSeeking and IMediaPosition, whose calls go to the upstream filter.
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP Notify(IBaseFilter* sender, Quality quality) override;

    HRESULT CheckMediaType(const CMediaType& type) override;
    HRESULT GetMediaType(int position, CMediaType& type) override;
    HRESULT SetMediaType(const CMediaType& type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request) override;

private:
    HRESULT CheckConnect(IPin* peer) override;
    HRESULT CreateSeekingPassThrough();

    CTransformFilter& transform_;
    CCritSec seekingLock_;
    ComPtr<IUnknown> seeking_;  // Aggregated on first use.
};
