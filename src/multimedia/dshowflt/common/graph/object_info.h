// What a pin or a filter says of itself, holding the reference that comes with the answer.
#pragma once

#include <dshow.h>

#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"

class PinInfo {
    PIN_INFO info_{};

public:
    explicit PinInfo(IPin& pin) : Result(pin.QueryPinInfo(&info_)) {
        if (SUCCEEDED(Result)) Filter = ComPtr<IBaseFilter>::Adopt(info_.pFilter);
        info_.achName[MAX_PIN_NAME - 1] = L'\0';
    }

    const wchar_t* Name() const { return info_.achName; }
    PIN_DIRECTION Direction() const { return info_.dir; }

    const HRESULT Result;
    ComPtr<IBaseFilter> Filter;
};

class FilterInfo {
    FILTER_INFO info_{};

public:
    explicit FilterInfo(IBaseFilter& filter) : Result(filter.QueryFilterInfo(&info_)) {
        if (SUCCEEDED(Result)) Graph = ComPtr<IFilterGraph>::Adopt(info_.pGraph);
        info_.achName[MAX_FILTER_NAME - 1] = L'\0';
    }

    const wchar_t* Name() const { return info_.achName; }

    const HRESULT Result;
    ComPtr<IFilterGraph> Graph;
};

// Calls `visit` with each filter of the graph; fails only if the graph will not list them.
template <typename Visit>
HRESULT ForEachFilter(IFilterGraph* graph, Visit visit) {
    if (!graph) return E_POINTER;
    ComPtr<IEnumFilters> filters;
    RETURN_IF_FAILED(graph->EnumFilters(filters.Put()));
    filters->Reset();
    for (ComPtr<IBaseFilter> filter; filters->Next(1, filter.Put(), nullptr) == S_OK;) {
        visit(*filter);
    }
    return S_OK;
}
