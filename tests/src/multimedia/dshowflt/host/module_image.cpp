#include "tests/src/multimedia/dshowflt/host/module_image.h"

#include <span>
#include <utility>

namespace {

template <class T>
T* At(HMODULE module, ULONG_PTR offset) {
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + offset);
}

template <class T>
T* Directory(HMODULE module, int index) {
    const auto* headers = At<IMAGE_NT_HEADERS>(module, At<IMAGE_DOS_HEADER>(module, 0)->e_lfanew);
    return At<T>(module, headers->OptionalHeader.DataDirectory[index].VirtualAddress);
}

std::span<IMAGE_IMPORT_DESCRIPTOR> Libraries(HMODULE module) {
    auto* const first = Directory<IMAGE_IMPORT_DESCRIPTOR>(module, IMAGE_DIRECTORY_ENTRY_IMPORT);
    auto* end = first;
    while (end->Name) ++end;
    return {first, end};
}

}  // namespace

std::vector<std::string> ExportsOf(HMODULE module) {
    const auto& table = *Directory<IMAGE_EXPORT_DIRECTORY>(module, IMAGE_DIRECTORY_ENTRY_EXPORT);
    std::vector<std::string> names(table.NumberOfFunctions);
    for (DWORD i = 0; i < table.NumberOfNames; ++i) {
        names.at(i) = At<char>(module, At<DWORD>(module, table.AddressOfNames)[i]);
    }
    return names;
}

std::vector<std::string> ImportedLibrariesOf(HMODULE module) {
    std::vector<std::string> names;
    for (const auto& library : Libraries(module)) names.push_back(At<char>(module, library.Name));
    return names;
}

void** ReplacedImport::FindSlot(HMODULE module, const std::string& name) {
    for (const auto& library : Libraries(module)) {
        const ULONG_PTR* entries = At<ULONG_PTR>(module, library.OriginalFirstThunk);
        for (int i = 0; entries[i]; ++i) {
            if (IMAGE_SNAP_BY_ORDINAL(entries[i])) continue;
            if (name == At<char>(module, entries[i] + offsetof(IMAGE_IMPORT_BY_NAME, Name))) {
                return At<void*>(module, library.FirstThunk) + i;
            }
        }
    }
    return nullptr;
}

// A module that has been unloaded took its table with it.
void* ReplacedImport::Exchange(void* function) {
    if (!slot_) return nullptr;
    MEMORY_BASIC_INFORMATION slot{};
    if (!VirtualQuery(slot_, &slot, sizeof slot) || slot.State != MEM_COMMIT) return nullptr;
    DWORD protection = 0;
    VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &protection);
    void* const previous = std::exchange(*slot_, function);
    VirtualProtect(slot_, sizeof *slot_, protection, &protection);
    return previous;
}
