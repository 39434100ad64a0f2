#include "src/multimedia/dshowflt/common/registration/module_guards.h"

#include <cwchar>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "src/multimedia/dshowflt/baseclasses/com/handles.h"
#include "src/multimedia/dshowflt/baseclasses/server/module_instance.h"
#include "src/multimedia/dshowflt/common/system/files.h"
#include "src/multimedia/dshowflt/common/system/guids.h"

namespace {

using FileVersion = std::pair<DWORD, DWORD>;  // The more significant half first.

std::optional<FileVersion> VersionOf(const wchar_t* path) {
    const DWORD size = GetFileVersionInfoSizeW(path, nullptr);
    const std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[size]);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT infoSize = 0;
    if (size == 0 || !block || !GetFileVersionInfoW(path, 0, size, block.get()) ||
        !VerQueryValueW(block.get(), L"\\", reinterpret_cast<void**>(&info), &infoSize) ||
        infoSize < sizeof *info) {
        return std::nullopt;
    }
    return FileVersion{info->dwFileVersionMS, info->dwFileVersionLS};
}

bool ReadServerPath(REFCLSID classId, wchar_t (&path)[MAX_PATH]) {
    wchar_t keyPath[MAX_PATH];
    std::swprintf(keyPath, MAX_PATH, L"\\CLSID\\%ls\\InprocServer32", GuidText(classId).Wide);
    UniqueKey key;
    DWORD size = sizeof path;
    return !RegOpenKeyExW(HKEY_CLASSES_ROOT, keyPath, 0, KEY_ALL_ACCESS, key.Put()) &&
           !RegGetValueW(key.Get(), nullptr, nullptr, RRF_RT_REG_SZ, nullptr, path, &size);
}

struct Rivals {
    wchar_t Registered[MAX_PATH];
    wchar_t Own[MAX_PATH];
};

// The two paths, if the class is served by an existing file other than the module's.
std::optional<Rivals> FindRival(HMODULE module, REFCLSID classId) {
    Rivals paths;
    if (!ReadServerPath(classId, paths.Registered) || !FileExistsW(paths.Registered) ||
        FAILED(GetModulePath(module, paths.Own)) || lstrcmpiW(paths.Registered, paths.Own) == 0) {
        return std::nullopt;
    }
    return paths;
}

}  // namespace

BOOL WINAPI ShouldRegisterModule(HMODULE module, CLSID classId) {
    const auto paths = FindRival(module, classId);
    if (!paths) return TRUE;
    const auto registered = VersionOf(paths->Registered);
    const auto own = VersionOf(paths->Own);
    return !registered || !own || *registered <= *own;
}

BOOL WINAPI ShouldUnregisterModule(HMODULE module, CLSID classId) {
    return !FindRival(module, classId);
}
