#include "src/multimedia/dshowflt/qvmj2k/settings/encoder_control.h"

#include <algorithm>

#include "src/multimedia/dshowflt/baseclasses/com/unknown.h"
#include "src/multimedia/dshowflt/baseclasses/media/media_type.h"
#include "src/multimedia/dshowflt/common/graph/pin_chain.h"
#include "src/multimedia/dshowflt/common/graph/pin_links.h"
#include "src/multimedia/dshowflt/common/trace/trace.h"

namespace {

MJ2KQUALITYFACTOR ToQualityFactor(int ratio) {
    constexpr MJ2KQUALITYFACTOR kListed[] = {
        Lossless,
        PerfectQuality_1,
        PerfectQuality_2,
        QualityFarMoreImportantThanSize,
        QualityMoreImportantThanSize,
        QualityAndSizeAreEquallyImportant,
        SizeMoreImportantThanQuality_1,
        SizeMoreImportantThanQuality_2,
        HighCompressionKeepQuality,
        HighCompression,
        HighcompressionFast,
        HypercompressionFast,
    };
    const auto found = std::ranges::find(kListed, static_cast<MJ2KQUALITYFACTOR>(ratio));
    return found != std::end(kListed) ? *found : Custom;
}

template <class Out, class Value>
HRESULT Answer(Out* out, Value value) {
    if (!out) return E_POINTER;
    *out = static_cast<Out>(value);
    return S_OK;
}

void TraceSettings(const EncoderSettings& settings) {
    Trace("\n Q W C C  %4d %4d %4d %4d", settings.QualityLevel, settings.W, settings.Tag,
          settings.CompressionRatio);
    Trace("\n\n");
}

// The first type that the pin offers, provided that the pin also accepts it.
UniqueMediaType PreferredType(IPin& pin) {
    ComPtr<IEnumMediaTypes> types;
    UniqueMediaType type;
    if (FAILED(pin.EnumMediaTypes(types.Put())) || types->Next(1, type.Put(), nullptr) != S_OK ||
        pin.QueryAccept(type.Get()) != S_OK) {
        return {};
    }
    return type;
}

void ShowReconnectFailure(HRESULT hr) {
    if (hr == VFW_E_TYPE_NOT_ACCEPTED) {
        MessageBoxA(nullptr,
                    "The down stream filter refused the change.\r"
                    "You can try changing the display mode to 24 or 32-bit",
                    "Fail", MB_TASKMODAL);
    } else {
        MessageBoxA(nullptr,
                    "The requested change has failed\r"
                    "You can try changing the display mode to 24 or 32-bit",
                    "Error", MB_TASKMODAL);
    }
}

}  // namespace

EncoderControl::EncoderControl() : state_{LoadOptions(), {}}, storedW_(state_.Settings.W) {}

EncoderControl::~EncoderControl() {
    state_.Settings.W = storedW_;
    SaveOptions(state_.Settings);
}

HRESULT EncoderControl::QueryControlInterface(REFIID iid, void** out) {
    if (iid == IID_IMJ2KEncoder || iid == IID_IDispatch) {
        return GetInterface<IZPMJ2KEncoder>(this, out);
    }
    return iid == IID_IPersistStream ? GetInterface<IPersistStream>(this, out) : E_NOINTERFACE;
}

STDMETHODIMP EncoderControl::get_QualityFactor(MJ2KQUALITYFACTOR* value) {
    Trace("\n get_QualityFactor");
    return Answer(value, ToQualityFactor(Settings().CompressionRatio));
}

STDMETHODIMP EncoderControl::put_QualityFactor(MJ2KQUALITYFACTOR value) {
    Trace("\n put_QualityFactor");
    ChangeSettings(EncoderSettings::ForRatio(ToQualityFactor(value)));
    return S_OK;
}

STDMETHODIMP EncoderControl::get_CompressionRatio(ULONG* value) {
    const EncoderSettings settings = Settings();
    Trace("\n\n ------------- get_CompressionRatio");
    TraceSettings(settings);
    return Answer(value, settings.CompressionRatio);
}

STDMETHODIMP EncoderControl::put_CompressionRatio(ULONG value) {
    Trace("\n\n---------------- put_CompressionRatio ");
    const auto settings = EncoderSettings::ForRatio(static_cast<std::int32_t>(value));
    if (!settings.IsValid()) return E_INVALIDARG;
    ChangeSettings(settings);
    TraceSettings(settings);
    return S_OK;
}

STDMETHODIMP EncoderControl::get_AvgTimePerFrame(ULONG* value) {
    return Answer(value, State().Input.AvgTimePerFrame);
}

STDMETHODIMP EncoderControl::get_FrameWidth(ULONG* value) {
    return Answer(value, State().Input.FrameWidth);
}

STDMETHODIMP EncoderControl::get_FrameHeight(ULONG* value) {
    return Answer(value, State().Input.FrameHeight);
}

STDMETHODIMP EncoderControl::get_BitsPerPixel(ULONG* value) {
    return Answer(value, State().Input.BitsPerPixel);
}

HRESULT EncoderControl::WriteToStream(IStream& stream) {
    return WriteExactly(stream, State());
}

HRESULT EncoderControl::ReadFromStream(IStream& stream) {
    EncoderStreamState state;
    RETURN_IF_FAILED(ReadExactly(stream, state));
    if (!state.Settings.IsValid()) return E_INVALIDARG;
    const CAutoLock lock(stateLock_);
    state_ = state;
    return S_OK;
}

EncoderStreamState EncoderControl::State() const {
    const CAutoLock lock(stateLock_);
    return state_;
}

void EncoderControl::SetInputInfo(const EncoderInputInfo& input) {
    const CAutoLock lock(stateLock_);
    state_.Input = input;
}

void EncoderControl::ChangeSettings(const EncoderSettings& settings) {
    {
        const CAutoLock lock(stateLock_);
        state_.Settings = settings;
    }
    SetDirty(true);
    ReconnectOutput();
}

// The output format carries the settings, so a connection has to be made again with the new ones.
HRESULT EncoderControl::ReconnectOutput() {
    IPin* const output = OutputPin();
    const ComPtr<IPin> downstream = output ? PeerOf(*output) : nullptr;
    if (!downstream) return S_OK;
    const ComPtr<IGraphBuilder> graph = GraphOf(*output);
    if (!graph) return S_FALSE;

    if (const UniqueMediaType type = PreferredType(*output)) {
        const HRESULT hr = ReconnectWithType(graph.Get(), output, type.Get());
        if (FAILED(hr)) ShowReconnectFailure(hr);
    }
    if (!PeerOf(*output)) {
        graph->Disconnect(output);
        graph->Disconnect(downstream.Get());
        graph->Connect(output, downstream.Get());
    }
    return S_OK;
}
