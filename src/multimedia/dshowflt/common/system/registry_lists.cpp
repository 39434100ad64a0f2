#include "src/multimedia/dshowflt/common/system/registry_lists.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"
#include "src/multimedia/dshowflt/common/system/text.h"

namespace {

constexpr int kValueNameSize = 16383 + 1;

}  // namespace

ValueNumber::ValueNumber(int number) {
    FormatText(Name, "%d", number);
}

ValueWalk::ValueWalk(HKEY key) : key_(key) {
    name_.Reserve(kValueNameSize);
}

bool ValueWalk::Next() {
    while (IsReady()) {
        DWORD size = name_.Capacity();
        if (RegEnumValueA(key_, nextIndex_++, reinterpret_cast<char*>(name_.Data()), &size, nullptr,
                          nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            break;
        }
        if (SUCCEEDED(value_.Read(key_, Name()))) return true;
    }
    return false;
}

void ValueWalk::DeleteCurrent() {
    if (RegDeleteValueA(key_, Name()) == ERROR_SUCCESS) --nextIndex_;
}

BOOL FindNumberedValue(HKEY key, const char* text, int length, int* index) {
    if (!index) return FALSE;
    *index = 0;
    if (!text || length < 0) return FALSE;
    RegistryValue value;
    for (; SUCCEEDED(value.Read(key, ValueNumber(*index).Name)) && value.Type == REG_SZ; ++*index) {
        if (std::string_view(text, length) == value.Text()) return TRUE;
    }
    return FALSE;
}

HRESULT AddNumberedValue(HKEY key, const char* text) {
    if (!text) return E_POINTER;
    int index = 0;
    if (FindNumberedValue(key, text, std::strlen(text), &index)) return S_OK;
    return SetTextValue(key, ValueNumber(index).Name, text);
}

HRESULT RemoveNumberedValue(HKEY key, const char* text) {
    if (!text) return E_POINTER;
    int index = 0;
    if (!FindNumberedValue(key, text, std::strlen(text), &index)) return S_OK;
    // The last number goes last, so that a failure on the way leaves no gap.
    for (RegistryValue next; SUCCEEDED(next.Read(key, ValueNumber(index + 1).Name)); ++index) {
        RETURN_IF_FAILED(next.Write(key, ValueNumber(index).Name));
    }
    return RegistryResult(RegDeleteValueA(key, ValueNumber(index).Name));
}

HRESULT RemoveValuesContaining(HKEY key, const char* const* texts, int count) {
    if (!texts) return E_POINTER;
    ValueWalk walk(key);
    if (!walk.IsReady()) return E_OUTOFMEMORY;
    while (walk.Next()) {
        const auto overlaps = [data = walk.Value().Text()](const char* text) {
            return text && (std::strstr(data, text) || std::strstr(text, data));
        };
        if (walk.Value().Type == REG_SZ &&
            std::any_of(texts, texts + std::max(count, 0), overlaps)) {
            walk.DeleteCurrent();
        }
    }
    return S_OK;
}
