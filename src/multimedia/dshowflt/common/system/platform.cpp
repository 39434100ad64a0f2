#include "src/multimedia/dshowflt/common/system/platform.h"

#include "src/multimedia/dshowflt/baseclasses/com/com_ptr.h"
#include "src/multimedia/dshowflt/common/system/registry.h"

// Unlike GetVersionEx, it does not shape its answer to the manifest of the host program.
extern "C" __declspec(dllimport) LONG NTAPI RtlGetVersion(OSVERSIONINFOEXW* version);

namespace {

struct VersionClass {
    DWORD Major;
    DWORD Minor;
    bool WorkstationOnly;
    int Class;
};

constexpr VersionClass kVersionClasses[] = {
    {6, 3, false, 6}, {6, 2, false, 5}, {6, 1, false, 4}, {5, 2, true, 1}, {5, 1, false, 1},
};
constexpr DWORD kWindows10Major = 10;
constexpr int kWindows10Class = 7;

}  // namespace

HRESULT IsServerInstallation(BOOL* isServer) {
    if (!isServer) return E_POINTER;
    *isServer = FALSE;
    UniqueKey key;
    RegistryValue type;
    RETURN_IF_FAILED(OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                             KEY_READ, key));
    RETURN_IF_FAILED(type.Read(key.Get(), "InstallationType"));
    *isServer = lstrcmpiA(type.Text(), "server") == 0;
    return S_OK;
}

int ClassifyWindowsVersion(const OSVERSIONINFOEXW& version) {
    if (version.dwMajorVersion == kWindows10Major) return kWindows10Class;
    for (const VersionClass& row : kVersionClasses) {
        if (version.dwMajorVersion == row.Major && version.dwMinorVersion == row.Minor &&
            (!row.WorkstationOnly || version.wProductType == VER_NT_WORKSTATION)) {
            return row.Class;
        }
    }
    return 0;
}

int GetWindowsVersionClass() {
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof version;
    return RtlGetVersion(&version) == 0 ? ClassifyWindowsVersion(version) : 0;
}

HRESULT InitComMultithreaded() {
    return CoInitializeEx(nullptr, COINIT_MULTITHREADED);
}

void PumpPrivateMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, kPrivateMessage, kPrivateMessage, PM_REMOVE)) {
        // WM_QUIT passes every filter, and belongs to the thread's own loop.
        if (message.message == WM_QUIT) return PostQuitMessage(static_cast<int>(message.wParam));
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}
