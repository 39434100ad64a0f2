// Stands in for the user's desktop. While it lives, the message boxes, documents and help topics
// that a module shows are noted instead, so that nothing waits for a click or starts a browser.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/src/multimedia/dshowflt/host/module_image.h"

using Texts = std::vector<std::string>;

class Desktop {
public:
    explicit Desktop(HMODULE module, bool hasBrowser = false)
        : boxes_(module, "MessageBoxA", ShowBox),
          shell_(module, "ShellExecuteA", Execute),
          lookUp_(module, "GetProcAddress", LookUp) {
        hasBrowser_ = hasBrowser;
        shown_.clear();
    }

    // What was shown since the last call: "box TITLE: TEXT", "open TARGET" or "topic PATH".
    Texts Shown() { return std::exchange(shown_, {}); }

private:
    static int WINAPI ShowBox(HWND, const char* text, const char* title, UINT) {
        shown_.push_back(std::string("box ") + title + ": " + text);
        return IDOK;
    }
    static INT_PTR WINAPI Execute(HWND, const char* verb, const char* target, const char*,
                                  const char*, int) {
        if (std::string(target).starts_with("https:") && !hasBrowser_) return SE_ERR_NOASSOC;
        shown_.push_back(std::string(verb) + " " + target);
        return SE_ERR_DLLNOTFOUND + 1;  // The lowest result that is no error.
    }
    static HWND WINAPI ShowTopic(HWND, const char* path, UINT, DWORD_PTR) {
        shown_.push_back(std::string("topic ") + path);
        return nullptr;
    }
    static void* WINAPI LookUp(HMODULE module, const char* name) {
        void* const found = reinterpret_cast<void*>(getProcAddress_(module, name));
        const bool isHelp = found && !IS_INTRESOURCE(name) && name == std::string("HtmlHelpA");
        return isHelp ? reinterpret_cast<void*>(ShowTopic) : found;
    }

    // Taken before any import is replaced, this program's own included.
    static inline const auto getProcAddress_ = reinterpret_cast<decltype(&GetProcAddress)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32"), "GetProcAddress")));
    static inline Texts shown_;
    static inline bool hasBrowser_ = false;
    ReplacedImport boxes_, shell_, lookUp_;
};
