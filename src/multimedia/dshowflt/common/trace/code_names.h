// Names for HRESULTs, Winsock errors, filter-graph events and window messages.
//
// Any thread may call. A text made for a code without a name lasts until that thread's next call of
// the same function.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

struct CodeNameEntry {
    std::uint32_t Code;
    const char* Text;
};

// The row with this code in a table that ascends by code, or null.
const CodeNameEntry* FindCodeName(std::uint32_t code, const CodeNameEntry* table,
                                  std::size_t count);

const char* GetHResultName(HRESULT hr);
// Looks at the low 16 bits only.
const char* GetWinsockErrorName(int error);
const char* GetEventCodeName(long code);
const char* GetWindowMessageName(UINT message);
