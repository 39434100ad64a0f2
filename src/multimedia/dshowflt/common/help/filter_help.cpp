/*
 * Looks for a filter's help online, then on the local disk, and hands what it finds to the shell
 * or the HTML Help control. ShowFilterHelp turns to the disk only if OpenOnlineHelp answers
 * kHelpNotFound. One LocalTopic then serves all folders: each successful Locate leaves a full path
 * in its buffer, which the viewer call right after it uses. For local help, kHelpShown means that
 * a file was found and passed on, not that a viewer displayed it.
 */
#include "src/multimedia/dshowflt/common/help/filter_help.h"

#include <htmlhelp.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <cstring>

#include "src/multimedia/dshowflt/baseclasses/server/module_instance.h"
#include "src/multimedia/dshowflt/common/system/files.h"
#include "src/multimedia/dshowflt/common/system/text.h"

namespace {

constexpr char kOnlineHelpBase[] = QVMJ2K_ONLINE_HELP;
constexpr char kHelpKey[] = R"(SOFTWARE\Zeph Imaging, Inc.\DShow\Help)";
// Bounds the whole registered folder list, terminator included. A longer value makes the registry
// query fail, and ShowFilterHelp returns kHelpNoPath.
constexpr std::size_t kHelpPathSize = 2600;

// Filters of the family whose help was written under another name. None is known at present.
struct HelpAlias {
    const char* DisplayName;
    const char* TopicName;
};
// A std::array may have no elements, which a plain array may not.
constexpr std::array<HelpAlias, 0> kNameTable{};

// Compares without regard to case and stops at the first match, so a replaced name is not looked
// up again. The new name is written into the caller's buffer.
void ApplyNameTable(char* filterName) {
    for (const HelpAlias& alias : kNameTable) {
        if (lstrcmpiA(filterName, alias.DisplayName) != 0) continue;
        FormatText({filterName, MAX_PATH}, "%s", alias.TopicName);
        return;
    }
}

bool OpenWithShell(const char* target) {
    // ShellExecute's result is no real handle: values above 32 mean success, the others are error
    // codes.
    constexpr INT_PTR kLastErrorCode = 32;
    const HINSTANCE result = CallShellExecuteA(nullptr, "open", target, "", "", SW_SHOW);
    return reinterpret_cast<INT_PTR>(result) > kLastErrorCode;
}

// Only the length counts: "a.h" is refused, "help" passes.
bool IsDocumentPath(const char* path) {
    return path && std::strlen(path) >= std::strlen(".htm");
}

// The help of one filter on the local disk.
class LocalTopic {
public:
    // The initializer list fills topic_ before the body builds the page names from it. "A Filter
    // (2.0)" gives Filters\AFilter2.0.htm and Filters\AFilter2.0_UI.htm.
    LocalTopic(const char* filterName, HelpKind kind)
        : topic_(LocalTopicName(filterName, kind)),
          compiledFile_(kind == kTransformHelp ? "ZpTransforms.chm" : "zpfilters.chm") {
        FormatText(page_, "Filters\\%s.htm", topic_.data());
        FormatText(interfacePage_, "Filters\\%s_UI.htm", topic_.data());
    }

    bool ShowCompiled(const char* folder) {
        if (!Locate(folder, compiledFile_)) return false;
        // "::" parts the compiled file from the page inside it, as in
        // C:\Help\zpfilters.chm::/Filters/AFilter2.0.htm. Only the file's existence has been
        // checked, not the page's.
        ShowHtmlHelpFile(ExtendText(path_, "::/Filters/%s.htm", topic_.data()));
        return true;
    }

    bool ShowPage(const char* folder) {
        // The second Locate overwrites path_, so the page that was found is the one opened below.
        // The main page wins over the one of the user interface.
        if (!Locate(folder, page_) && !Locate(folder, interfacePage_)) return false;
        OpenHelpDocument(path_);
        return true;
    }

    void ReportMissing(const char* title) const {
        char message[512];
        FormatText(message,
                   "The following help files were not found in the help path(s): \n\n"
                   "- ...\\%s\n- ...\\%s\n- ...\\zpfilters.chm\n",
                   page_, interfacePage_);
        MessageBoxA(nullptr, message, title, MB_OK);
    }

private:
    // Leaves the file's path in path_. An empty folder would stand for the root of some drive.
    bool Locate(const char* folder, const char* file) {
        if (!*folder) return false;
        // Looking at the last character relies on the test for an empty folder above. "C:\" gets
        // no second backslash.
        const bool closed = folder[std::strlen(folder) - 1] == '\\';
        return FileExists(FormatText(path_, "%s%s%s", folder, closed ? "" : "\\", file));
    }

    const HelpName topic_;
    const char* const compiledFile_;
    char page_[2 * MAX_PATH];
    char interfacePage_[2 * MAX_PATH];
    char path_[kHelpPathSize + 2 * MAX_PATH];  // No path is ever cut into another file's.
};

bool ShowFromHelpPath(LocalTopic& topic, const char* folders) {
    char folder[kHelpPathSize];
    // GetListItem returns -2 past the last item, which ends the loop. In "C:\A;;D:\B" the middle
    // item is empty; Locate refuses it and the search goes on. `folder` is as large as the whole
    // list, so no item is cut.
    for (int index = 0; GetListItem(folders, index, ';', folder) == 0; ++index) {
        if (topic.ShowCompiled(folder) || topic.ShowPage(folder)) return true;
    }
    return false;
}

bool ShowFromModuleFolder(LocalTopic& topic) {
    wchar_t path[MAX_PATH];
    // A wide character can take two bytes in a double-byte code page, hence twice the length.
    char folder[2 * MAX_PATH];
    return SUCCEEDED(GetModulePath(g_hInst, path)) && PathRemoveFileSpecW(path) &&
           topic.ShowPage(NarrowText(folder, path));
}

}  // namespace

HelpResult WINAPI ShowFilterHelp(char* filterName, HelpKind kind) {
    if (!filterName) return kHelpNoPath;
    ApplyNameTable(filterName);
    // A name that is too long ends the search here, just as a page that was opened does.
    if (const HelpResult online = OpenOnlineHelp(filterName, kind); online != kHelpNotFound) {
        return online;
    }

    char folders[kHelpPathSize];
    DWORD size = sizeof folders;
    // RegGetValueA refuses other value types and ensures a terminator. Any failure ends the search
    // before the module's folder is tried.
    if (RegGetValueA(HKEY_LOCAL_MACHINE, kHelpKey, "Path", RRF_RT_REG_SZ, nullptr, folders,
                     &size)) {
        return kHelpNoPath;
    }
    LocalTopic topic(filterName, kind);
    if (ShowFromHelpPath(topic, folders) || ShowFromModuleFolder(topic)) return kHelpShown;
    topic.ReportMissing(filterName);
    return kHelpNotFound;
}

HelpResult WINAPI OpenOnlineHelp(const char* filterName, HelpKind kind) {
    if (!filterName) return kHelpNoPath;
    // Tested before the site, so that an overlong name is reported even where no online help is
    // configured.
    if (!FitsHelpName(filterName)) return kHelpNameTooLong;
    if (!*kOnlineHelpBase) return kHelpNotFound;
    char address[MAX_PATH];
    FormatText(address, "%sv23/multimedia/%s/%s.html", kOnlineHelpBase,
               kind == kTransformHelp ? "transforms" : "filters",
               OnlinePageName(filterName, kind).data());
    return OpenWithShell(address) ? kHelpShown : kHelpNotFound;
}

HRESULT MakeHelpFileName(PROPPAGEINFO* info, const char* filterName) {
    if (!info || !filterName) return E_POINTER;
    info->pszDocString = nullptr;
    info->dwHelpContext = 0;
    // COM's allocator is required, because the receiver of a PROPPAGEINFO frees its texts with
    // CoTaskMemFree.
    info->pszHelpFile = static_cast<wchar_t*>(CoTaskMemAlloc(MAX_PATH * sizeof(wchar_t)));
    if (!info->pszHelpFile) return E_OUTOFMEMORY;

    // Starts out empty because MakeHelpTopicFile writes nothing for a name that is too long. The
    // help file is then an empty text, and the call still succeeds.
    char file[MAX_PATH] = "";
    MakeHelpTopicFile(filterName, file, FALSE);
    MultiByteToWideChar(CP_ACP, 0, file, -1, info->pszHelpFile, MAX_PATH);
    return S_OK;
}

HelpResult OpenHelpDocument(const char* path) {
    if (!IsDocumentPath(path)) return kHelpNotFound;
    OpenWithShell(path);
    return kHelpShown;
}

HelpResult ShowHtmlHelpFile(const char* path) {
    if (!IsDocumentPath(path)) return kHelpNotFound;
    // The control is never unloaded, since its window outlives this call.
    static const HMODULE control =
        LoadLibraryExA("hhctrl.ocx", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // The entry is looked up at run time, so the module loads without the control. If either is
    // missing, nothing opens and the result is the same.
    if (void* entry =
            control ? reinterpret_cast<void*>(GetProcAddress(control, "HtmlHelpA")) : nullptr) {
        reinterpret_cast<decltype(&HtmlHelpA)>(entry)(GetDesktopWindow(), path, HH_DISPLAY_TOPIC,
                                                      0);
    }
    return kHelpShown;
}

HINSTANCE CallShellExecuteA(HWND window, const char* verb, const char* file, const char* parameters,
                            const char* folder, int showCommand) {
    return ShellExecuteA(window, verb, file, parameters, folder, showCommand);
}
