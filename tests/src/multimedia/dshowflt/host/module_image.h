// Looks into a loaded module's tables of exports and imports.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

std::vector<std::string> ExportsOf(HMODULE module);
std::vector<std::string> ImportedLibrariesOf(HMODULE module);

// While it lives, the module's calls of the imported function `name`, if any, go to `replacement`.
// It may outlive the module.
class ReplacedImport {
public:
    template <class Function>
    ReplacedImport(HMODULE module, const char* name, Function* replacement)
        : slot_(FindSlot(module, name)),
          original_(Exchange(reinterpret_cast<void*>(replacement))) {}
    ReplacedImport(const ReplacedImport&) = delete;
    ~ReplacedImport() { Exchange(original_); }

private:
    static void** FindSlot(HMODULE module, const std::string& name);
    void* Exchange(void* function);

    void** const slot_;
    void* const original_;
};
