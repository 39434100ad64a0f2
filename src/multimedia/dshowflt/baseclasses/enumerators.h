// The enumerators of a filter's pins and of a pin's preferred media types. Each keeps its subject
// alive, and serves one thread at a time.
#pragma once

#include <dshow.h>

class CBaseFilter;
class CBasePin;

HRESULT CreatePinEnumerator(CBaseFilter& filter, IEnumPins** out);
HRESULT CreateMediaTypeEnumerator(CBasePin& pin, IEnumMediaTypes** out);
