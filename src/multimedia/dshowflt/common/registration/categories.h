// Registration of a module's filters in the platform's Video Compressor category and in the
// family's own categories. The thread need not have initialised COM.
#pragma once

#include "src/multimedia/dshowflt/baseclasses/server/class_factory.h"
#include "src/multimedia/dshowflt/baseclasses/server/filter_setup.h"

// Under HKEY_CURRENT_USER. Unregistration deletes it.
inline constexpr char kSettingsKey[] = R"(SOFTWARE\Zeph Imaging, Inc.\DShow\Codecs\QVMJ2K)";

HRESULT WINAPI RegisterInCompressorCategory(const AMOVIESETUP_FILTER* filter);
HRESULT WINAPI UnregisterFromCompressorCategory(const AMOVIESETUP_FILTER* filter);

enum CategoryFlag : DWORD { kAudioCategory = 1, kVideoCategory = 2 };

// These act on the first class of the factory table, in the categories that the flags select.
HRESULT RegisterInCaptureCategories(DWORD flags);
HRESULT RegisterInProcessorCategories(DWORD flags);
HRESULT UnregisterFromCaptureCategories(DWORD flags);
HRESULT UnregisterFromProcessorCategories(DWORD flags);

// Creates the category if need be.
HRESULT RegisterFilterInCategory(IFilterMapper2* mapper, REFCLSID category,
                                 const wchar_t* description, const CFactoryTemplate* entry);
