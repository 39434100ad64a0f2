// Builds the tables behind code_names.h at compile time.
#pragma once

#include <algorithm>
#include <array>

#include "src/multimedia/dshowflt/common/trace/code_names.h"

// The rows of a table: a constant's name, and a name followed by a description.
#define CODE_NAME(code)                         \
    CodeNameEntry {                             \
        static_cast<std::uint32_t>(code), #code \
    }
#define CODE_NAME_AND(code, text)                    \
    CodeNameEntry {                                  \
        static_cast<std::uint32_t>(code), #code text \
    }

template <std::size_t Rows>
class CodeTable {
public:
    // Sorts the rows. A missing row, or a code that appears twice, stops the build.
    consteval CodeTable(const CodeNameEntry (&rows)[Rows]) : rows_(std::to_array(rows)) {
        if (!rows_.back().Text) throw "a row is missing";
        std::ranges::sort(rows_, {}, &CodeNameEntry::Code);
        if (std::ranges::adjacent_find(rows_, {}, &CodeNameEntry::Code) != rows_.end()) {
            throw "a code has two names";
        }
    }

    // The code's text, or null.
    const char* Find(std::uint32_t code) const {
        const CodeNameEntry* row = FindCodeName(code, rows_.data(), Rows);
        return row ? row->Text : nullptr;
    }

private:
    std::array<CodeNameEntry, Rows> rows_;
};
