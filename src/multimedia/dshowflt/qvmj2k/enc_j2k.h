// The encoder filter: bitmaps in, one JPEG 2000 codestream for each out, several frames at a time.
//
// A host may ask for the output type, which brings the settings into force, while frames are being
// coded. The frame parameters are therefore copied in and out under a lock.
#pragma once

#include "j2k/codec.h"
#include "src/multimedia/dshowflt/qvmj2k/j2k_filter.h"
#include "src/multimedia/dshowflt/qvmj2k/settings/encoder_control.h"

class CZEPH_J2K_ENCODER final : public J2kFilter<CZEPH_J2K_ENCODER, CTransformFilter>,
                                public EncoderControl {
public:
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* hr);
    explicit CZEPH_J2K_ENCODER(IUnknown* outer);

    DELEGATE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP GetClassID(CLSID* clsid) override { return J2kFilter::GetClassID(clsid); }

    HRESULT CheckInputType(const CMediaType& type) override;
    HRESULT CheckTransform(const CMediaType& input, const CMediaType& output) override;
    HRESULT GetMediaType(int position, CMediaType& type) override;
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType& type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request) override;

    HRESULT AsyncReceive(IMediaSample* sample);
    HRESULT SyncReceive(IMediaSample* sample);
    HRESULT DeliverFrame(IMediaSample* output, HRESULT result) override;
    HRESULT Transform(IMediaSample* input, IMediaSample* output) override;

private:
    bool CanWrite(const CMediaType& input, const CMediaType& output) override;
    HRESULT BuildOutputType(const CMediaType& input, int position, CMediaType& output) override;
    LONG OutputBufferSize(const CMediaType& input, const CMediaType& output) override;
    void AdoptInputType(const CMediaType&) override { PrepareEncoderParams(); }
    void PrepareFrames() override { PrepareEncoderParams(); }
    void PrepareEncoderParams();

    DelegateSlot ChooseDelegate(IMediaSample* sample) override;
    IPin* OutputPin() override { return &Output(); }

    // Its ByteCount is the target size of a frame.
    Guarded<j2k::J2kFrameParams> FrameParams;
};
