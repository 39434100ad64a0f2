// Traces blocks of bytes in hexadecimal. Any thread may call; nothing is read while tracing is off.
#pragma once

// Continues the current line with the bytes.
void TraceBytes(const void* bytes, int count);

// One line with up to sixteen bytes, and the same as characters.
void TraceHexLine(const void* bytes, int count);
// The label, then all the bytes in such lines.
void TraceHexLines(const char* label, const void* bytes, int count);
// The label and the size, then a line for the first bytes and one for the last.
void TraceHexDump(const char* label, const void* bytes, int size);
