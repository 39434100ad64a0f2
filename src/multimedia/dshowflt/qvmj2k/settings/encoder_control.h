// The part of the encoder filter through which a host steers it: the automation interface, the
// persistence stream, and the settings that pass from one filter to the next in the registry.
//
// The filter that inherits this class supplies IUnknown and GetClassID. Any thread may call, but a
// change of ratio stops the graph, so it must not come from a streaming thread.
#pragma once

#include <dshow.h>

#include "src/multimedia/dshowflt/baseclasses/com/crit_sec.h"
#include "src/multimedia/dshowflt/baseclasses/server/persist_stream.h"
#include "src/multimedia/dshowflt/qvmj2k/qvmj2k.h"
#include "src/multimedia/dshowflt/qvmj2k/settings/encoder_settings.h"
#include "src/multimedia/dshowflt/qvmj2k/settings/filter_dispatch.h"

class EncoderControl : public CFilterDispatchImpl<IZPMJ2KEncoder, &IID_IMJ2KEncoder>,
                       public CPersistStream {
public:
    STDMETHODIMP get_QualityFactor(MJ2KQUALITYFACTOR* value) override;
    STDMETHODIMP put_QualityFactor(MJ2KQUALITYFACTOR value) override;
    STDMETHODIMP get_CompressionRatio(ULONG* value) override;
    STDMETHODIMP put_CompressionRatio(ULONG value) override;
    STDMETHODIMP get_AvgTimePerFrame(ULONG* value) override;
    STDMETHODIMP get_FrameWidth(ULONG* value) override;
    STDMETHODIMP get_FrameHeight(ULONG* value) override;
    STDMETHODIMP get_BitsPerPixel(ULONG* value) override;

protected:
    EncoderControl();
    ~EncoderControl();

    // Answers a query for one of the interfaces of this class; E_NOINTERFACE for any other.
    HRESULT QueryControlInterface(REFIID iid, void** out);

    // Always valid.
    EncoderSettings Settings() const { return State().Settings; }
    void SetInputInfo(const EncoderInputInfo& input);

    // The filter's output pin, whose first media type follows the settings. May be null.
    virtual IPin* OutputPin() = 0;

private:
    DWORD GetSoftwareVersion() override { return 1; }
    int SizeMax() override { return sizeof(EncoderStreamState); }
    HRESULT WriteToStream(IStream& stream) override;
    HRESULT ReadFromStream(IStream& stream) override;

    EncoderStreamState State() const;
    void ChangeSettings(const EncoderSettings& settings);
    HRESULT ReconnectOutput();

    mutable CCritSec stateLock_;  // Held only to copy state_.
    EncoderStreamState state_;
    const std::int32_t storedW_;  // The registry keeps its own W, whatever the filter's becomes.
};
