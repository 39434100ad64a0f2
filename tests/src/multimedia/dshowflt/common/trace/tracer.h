// One of the two test modules, each with its own copy of the trace library, loaded by a host.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <iterator>
#include <string>

class Tracer {
public:
    // The module traces to the log, with its flags and these.
    Tracer(const char* name, const std::filesystem::path& log, std::uint32_t flags = 0)
        : module_(LoadLibraryA(name)) {
        TraceInto(log, flags);
    }
    void TraceInto(const std::filesystem::path& log, std::uint32_t flags = 0) {
        Call("TraceInto", log.c_str(), flags);
    }
    void Line(const std::string& text) { Call("TraceLine", text.c_str()); }
    void FlushLine(const std::string& text) { Call("FlushLine", text.c_str()); }
    void SayGoodbyeFirst() { Call("SayGoodbyeFirst"); }
    void Release() { Call("ReleaseLink"); }
    void Free() { FreeLibrary(module_); }

    HMODULE Module() const { return module_; }

private:
    template <typename... Arguments>
    void Call(const char* name, Arguments... arguments) {
        void* function = reinterpret_cast<void*>(GetProcAddress(module_, name));
        reinterpret_cast<void (*)(Arguments...)>(function)(arguments...);
    }

    const HMODULE module_;
};

// The name of the mapping in which the modules that trace into the log find their writer.
inline std::wstring SharedMappingName(const std::filesystem::path& log) {
    wchar_t name[2 * MAX_PATH];
    std::swprintf(name, std::size(name), L"%08lX.324.%ls", GetCurrentProcessId(),
                  log.generic_wstring().c_str());
    return name;
}

// The address of their writer, or null.
inline void* SharedWriter(const std::filesystem::path& log) {
    const HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, SharedMappingName(log).c_str());
    auto* const word = static_cast<void**>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    void* const writer = word ? *word : nullptr;
    if (word) UnmapViewOfFile(word);
    if (mapping) CloseHandle(mapping);
    return writer;
}
