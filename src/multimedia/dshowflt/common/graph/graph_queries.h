// Questions about the pins and filters of a graph. No reference is kept after a call.
#pragma once

#include <dshow.h>

class CBasePin;

enum class MajorTypeClass { Unconnected, Video, Audio, Other };
enum class RendererClass { Other, VideoMixing, Enhanced, OverlayMixer, Video };

// Other filters of the family, whose presence in a graph a filter may have to allow for.
inline constexpr CLSID kFamilyFilterClasses[] = {
    {0x7F3A9F11, 0xB26E, 0x4E18, {0x9D, 0x5A, 0x6B, 0x0C, 0x8E, 0x2F, 0x4A, 0x71}},
    {0x7F3A9F12, 0xB26E, 0x4E18, {0x9D, 0x5A, 0x6B, 0x0C, 0x8E, 0x2F, 0x4A, 0x71}}};
inline constexpr wchar_t kFamilyFilterName[] = L"ZEPH Video Callback Filter";

MajorTypeClass GetPinMajorTypeClass(IPin* pin);

// These concern the filter that owns the pin.
HRESULT GetPinFilterClassID(IPin* pin, CLSID* clsid);
// Null on failure. The caller frees the name.
[[nodiscard]] BSTR GetPinFilterName(IPin* pin);
BOOL IsPinOnFilterNamed(IPin* pin, const wchar_t* name);
RendererClass ClassifyRendererOfPin(IPin* pin);

BOOL GraphHasFilterOfClass(IFilterGraph* graph, REFCLSID clsid);
BOOL GraphHasFamilyFilter(IFilterGraph* graph);
// Looks for kFamilyFilterName.
BOOL GraphHasFilterNamed(IFilterGraph* graph);

// These go upstream until a video connection states a frame rate. A filter without a video input
// gives S_OK and leaves the rate as it is.
HRESULT FindUpstreamFrameRate(IBaseFilter* filter, double* rate);
HRESULT FrameRateFromPin(IPin* pin, double* rate);

// Converts through the object's IMediaSeeking.
HRESULT MediaTimeToFrame(IUnknown* object, REFERENCE_TIME time, LONG* frame);

// Disconnects both ends.
void DisconnectBasePin(CBasePin* pin);

// The count with one more reference, which is given back at once.
ULONG GetRefCount(IUnknown* object);

// Asks the object's site for a service, or the object itself if the site offers none.
HRESULT QueryServiceFromSite(IUnknown* object, REFGUID service, REFIID iid, void** out);
