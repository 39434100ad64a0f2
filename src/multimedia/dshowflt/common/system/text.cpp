#include "src/multimedia/dshowflt/common/system/text.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "src/multimedia/dshowflt/common/system/buffer.h"

const char* FormatTextV(std::span<char> out, const char* format, va_list arguments) {
    if (out.empty()) return "";
    if (std::vsnprintf(out.data(), out.size(), format, arguments) < 0) out.front() = '\0';
    return out.data();
}

const char* FormatText(std::span<char> out, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const char* text = FormatTextV(out, format, arguments);
    va_end(arguments);
    return text;
}

const char* ExtendText(std::span<char> out, const char* format, ...) {
    if (out.empty()) return "";
    va_list arguments;
    va_start(arguments, format);
    FormatTextV(out.subspan(strnlen(out.data(), out.size())), format, arguments);
    va_end(arguments);
    return out.data();
}

const char* NarrowText(std::span<char> out, const wchar_t* text) {
    CBuffer narrow;
    const bool converted = SUCCEEDED(narrow.AssignWide(text, -1, CP_THREAD_ACP));
    return FormatText(out, "%s", converted ? narrow.Text() : "");
}
