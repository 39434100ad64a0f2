#include "src/multimedia/dshowflt/common/registration/categories.h"

#include <array>

#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"
#include "src/multimedia/dshowflt/common/system/guids.h"
#include "src/multimedia/dshowflt/common/system/registry.h"

namespace {

struct Category {
    CategoryFlag Flag;
    CLSID Id;
    const wchar_t* Description;
};
using CategoryPair = std::array<Category, 2>;

constexpr CategoryPair kCaptureCategories{{
    {kAudioCategory,
     {0x7F3A9EB1, 0xB26E, 0x4E18, {0x9D, 0x5A, 0x6B, 0x0C, 0x8E, 0x2F, 0x4A, 0x71}},
     L"ZPMM Audio Capture Device"},
    {kVideoCategory,
     {0x7F3A9EB2, 0xB26E, 0x4E18, {0x9D, 0x5A, 0x6B, 0x0C, 0x8E, 0x2F, 0x4A, 0x71}},
     L"ZPMM Video Capture Device"},
}};

constexpr CategoryPair kProcessorCategories{{
    {kAudioCategory,
     {0x3D81C5A4, 0x6E2F, 0x4B90, {0x8C, 0x17, 0x52, 0xF0, 0xA9, 0xD3, 0xE6, 0xB1}},
     L"ZPMM Audio Processors"},
    {kVideoCategory,
     {0x3D81C5A5, 0x6E2F, 0x4B90, {0x8C, 0x17, 0x52, 0xF0, 0xA9, 0xD3, 0xE6, 0xB1}},
     L"ZPMM Video Processors"},
}};

template <class Action>
HRESULT WithMapper(Action action) {
    const ComScope com;
    ComPtr<IFilterMapper2> mapper;
    RETURN_IF_FAILED(CreateComObject(CLSID_FilterMapper2, IID_IFilterMapper2, mapper));
    return action(*mapper);
}

HRESULT RegisterIn(const CategoryPair& categories, DWORD flags) {
    if (flags == 0) return S_OK;
    return WithMapper([&](IFilterMapper2& mapper) {
        for (const Category& category : categories) {
            if (!(flags & category.Flag)) continue;
            RETURN_IF_FAILED(
                RegisterFilterInCategory(&mapper, category.Id, category.Description, g_Templates));
        }
        return S_OK;
    });
}

HRESULT UnregisterFrom(const CategoryPair& categories, DWORD flags) {
    if (flags == 0) return S_OK;
    WithMapper([&](IFilterMapper2& mapper) {
        for (const Category& category : categories) {
            if (!(flags & category.Flag)) continue;
            mapper.UnregisterFilter(&category.Id, nullptr, *g_Templates[0].ClassId);
        }
        return S_OK;
    });
    DeleteRegistryTree(HKEY_CURRENT_USER, kSettingsKey);
    return S_OK;
}

}  // namespace

HRESULT WINAPI RegisterInCompressorCategory(const AMOVIESETUP_FILTER* filter) {
    if (!filter) return E_POINTER;
    return WithMapper([&](IFilterMapper2& mapper) {
        return RegisterWithMapper(mapper, *filter, &CLSID_VideoCompressorCategory, filter->Name);
    });
}

HRESULT WINAPI UnregisterFromCompressorCategory(const AMOVIESETUP_FILTER* filter) {
    if (!filter) return E_POINTER;
    return WithMapper([&](IFilterMapper2& mapper) {
        return IgnoreNotFound(mapper.UnregisterFilter(&CLSID_VideoCompressorCategory, filter->Name,
                                                      *filter->ClassId));
    });
}

HRESULT RegisterInCaptureCategories(DWORD flags) {
    return RegisterIn(kCaptureCategories, flags);
}

HRESULT RegisterInProcessorCategories(DWORD flags) {
    return RegisterIn(kProcessorCategories, flags);
}

HRESULT UnregisterFromCaptureCategories(DWORD flags) {
    return UnregisterFrom(kCaptureCategories, flags);
}

HRESULT UnregisterFromProcessorCategories(DWORD flags) {
    return UnregisterFrom(kProcessorCategories, flags);
}

HRESULT RegisterFilterInCategory(IFilterMapper2* mapper, REFCLSID category,
                                 const wchar_t* description, const CFactoryTemplate* entry) {
    if (!mapper || !description || !entry) return E_POINTER;
    RETURN_IF_FAILED(mapper->CreateCategory(category, MERIT_DO_NOT_USE, description));
    ComPtr<IMoniker> moniker;
    return RegisterWithMapper(*mapper, {entry->ClassId, entry->Name, MERIT_DO_NOT_USE, {}},
                              &category, GuidText(*entry->ClassId).Wide, moniker.Put());
}
