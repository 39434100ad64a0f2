// The names by which a filter is shown to a user. Any thread that may call the filter may call.
#pragma once

#include <dshow.h>

#include "src/multimedia/dshowflt/baseclasses/com/handles.h"

inline constexpr IID IID_IFilterNaming{
    0x7F3A9E94, 0xB26E, 0x4E18, {0x9D, 0x5A, 0x6B, 0x0C, 0x8E, 0x2F, 0x4A, 0x71}};

// Offered by filters of the family that go by a name of their own; none in this module does.
struct IFilterNaming : IUnknown {
    STDMETHOD(GetFilterName)(BSTR* name) = 0;
};

// What IFilterNaming says; empty if the filter does not offer it or gives no name.
UniqueBstr GetFilterOwnName(IUnknown* filter);

// The filter's own name, its class's or its name in the graph, cut to `size` characters with the
// NUL. TRUE means that it has none of them, and a general name was given.
BOOL GetFilterDisplayName(IBaseFilter* filter, char* out, int size);
// The same for any interface of a filter, or the failure to find the filter.
HRESULT GetFilterDisplayNameOf(IUnknown* object, char* out, int size);
