#include "src/multimedia/dshowflt/common/trace/code_table.h"

const CodeNameEntry* FindCodeName(std::uint32_t code, const CodeNameEntry* table,
                                  std::size_t count) {
    if (!table) return nullptr;
    const CodeNameEntry* end = table + count;
    const CodeNameEntry* row = std::ranges::lower_bound(table, end, code, {}, &CodeNameEntry::Code);
    return row != end && row->Code == code ? row : nullptr;
}
