// What a precinct keeps for each code-block: its compressed data, and what packet headers have said
// of it so far. The nodes are the leaves of the precinct's tag trees, whose inner nodes are the
// same record without data.
#pragma once

#include <cstdint>

#include "j2k/codestream/packets/code_buffer.h"

namespace j2k {

// A node's place in one tag tree (B.10.2). The headers have told whether Value is below each number
// up to State. While it is not, the decoder's Value equals State.
struct Tag {
    static constexpr std::uint16_t kNever = 0xFFFF;

    std::uint16_t Value = 0;
    std::uint16_t State = 0;

    bool IsKnown() const { return Value < State; }
};

// All that coding a packet header changes.
struct HeaderState {
    static constexpr int kFirstLblock = 3;

    Tag Inclusion;
    Tag ZeroPlanes;
    std::uint8_t Lblock = kFirstLblock;
    std::uint8_t PassesSent = 0;
    std::int32_t BytesSent = 0;
};

struct CodeBlockNode {
    bool IsEmpty() const { return First == nullptr; }
    bool IsIncluded() const { return Header.PassesSent > 0; }
    void SetStyle(int style) { Style = static_cast<std::uint8_t>(style); }
    void MarkNotWanted() { Wanted = false; }

    void OpenBuffers(CodeBufferServer& server) {
        First = server.Get();
        Rewind();
    }
    void ReleaseBuffers(CodeBufferServer& server) {
        server.PutChain(First);
        First = nullptr;
        PassesHeld = PassesKept = 0;
        BytesHeld = 0;
        MarkNotWanted();
    }
    void Rewind() { Cursor = ChainCursor(First); }
    void PutByte(std::uint8_t byte, CodeBufferServer& server) { Cursor.Append({&byte, 1}, server); }
    std::uint8_t GetByte() { return Cursor.Take(1)[0]; }

    CodeBlockNode* Parent = nullptr;
    CodeBuffer* First = nullptr;
    ChainCursor Cursor;
    HeaderState Header;
    std::int32_t BytesHeld = 0;
    std::uint8_t PassesHeld = 0;
    std::uint8_t Style = 0;
    bool Wanted = true;  // The decoder keeps the data of wanted blocks only.

    // The encoder's.
    std::uint8_t MissingMsbs = 0;
    std::uint8_t PassesKept = 0;  // Those held, less those trimmed away.
    std::uint8_t NewPasses = 0;   // In the packet at hand.
    std::int32_t PacketBytes = 0;
    HeaderState Committed;  // After the last layer that rate allocation has settled.
};

}  // namespace j2k
