// One of the two test modules, each with its own copy of the trace library, loaded by a host.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>

class Tracer {
public:
    // The module traces to the log, with its flags and these.
    Tracer(const char* name, const std::filesystem::path& log, std::uint32_t flags = 0)
        : module_(LoadLibraryA(name)) {
        Call("TraceInto", log.c_str(), flags);
    }
    void Line(const std::string& text) { Call("TraceLine", text.c_str()); }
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
