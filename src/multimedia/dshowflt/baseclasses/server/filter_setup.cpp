#include "src/multimedia/dshowflt/baseclasses/server/filter_setup.h"

HRESULT RegisterWithMapper(IFilterMapper2& mapper, const AMOVIESETUP_FILTER& filter,
                           const CLSID* category, const wchar_t* instance, IMoniker** moniker) {
    REGFILTER2 description{};
    description.dwVersion = 1;
    description.dwMerit = filter.Merit;
    description.cPins = static_cast<ULONG>(filter.Pins.size());
    description.rgPins = filter.Pins.data();
    return mapper.RegisterFilter(*filter.ClassId, filter.Name, moniker, category, instance,
                                 &description);
}
