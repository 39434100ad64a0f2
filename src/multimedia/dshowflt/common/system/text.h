// Short narrow texts in storage of a fixed size. A text that is too long is cut, and always ends
// with a NUL.
#pragma once

#include <array>
#include <cstdarg>
#include <cstddef>
#include <span>

// Each of these writes into `out` and returns its start, or an empty text if `out` has no room.
[[gnu::format(gnu_printf, 2, 3)]] const char* FormatText(std::span<char> out, const char* format,
                                                         ...);
const char* FormatTextV(std::span<char> out, const char* format, va_list arguments);
// Continues the text that `out` holds already.
[[gnu::format(gnu_printf, 2, 3)]] const char* ExtendText(std::span<char> out, const char* format,
                                                         ...);
// Converts with the thread's ANSI code page. A null text gives the empty one.
const char* NarrowText(std::span<char> out, const wchar_t* text);

// Result buffers that are handed out in turn, so that one trace line can use several results of one
// function. Declare a ring `thread_local`: it takes no lock.
template <std::size_t Slots, std::size_t Size, typename Char = char>
class TextRing {
public:
    // The next slot, holding the empty text.
    std::span<Char> Next() {
        current_ = (current_ + 1) % Slots;
        slots_[current_][0] = 0;
        return slots_[current_];
    }

private:
    std::array<std::array<Char, Size>, Slots> slots_{};
    std::size_t current_ = 0;
};
