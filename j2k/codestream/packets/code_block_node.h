// What a precinct keeps for a code-block besides its leaf in the tag trees: its compressed data,
// and what packet headers have said of it so far. The decoder has a record only for the blocks that
// a packet has included; the encoder has one for every block, with what rate allocation makes of
// it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "j2k/codestream/packets/code_buffer.h"

namespace j2k {

// What the headers have said since they first included the block.
struct HeaderState {
    static constexpr int kFirstLblock = 3;

    std::uint8_t Lblock = kFirstLblock;
    std::uint8_t PassesSent = 0;
};

struct CodeBlockNode {
    bool IsEmpty() const { return First == nullptr; }
    bool IsIncluded() const { return Header.PassesSent > 0; }

    void OpenBuffers(CodeBufferServer& server) {
        First = server.Get();
        Cursor = ChainCursor(First);
    }
    void ReleaseBuffers(CodeBufferServer& server) {
        server.PutChain(First);
        First = nullptr;
        PassesHeld = 0;
        BytesHeld = 0;
        Wanted = false;
    }

    CodeBuffer* First = nullptr;
    ChainCursor Cursor;
    std::int32_t BytesHeld = 0;
    HeaderState Header;
    std::uint8_t PassesHeld = 0;
    bool Wanted = true;  // The decoder keeps the data of wanted blocks only.
};

// The encoder's record, with what rate allocation makes of the passes.
struct EncodedBlock : CodeBlockNode {
    struct Progress {
        HeaderState Header;
        std::int32_t BytesSent = 0;
    };

    std::uint8_t Style = 0;
    std::uint8_t MissingMsbs = 0;
    std::uint8_t PassesKept = 0;  // Those held, less those trimmed away.
    std::uint8_t NewPasses = 0;   // In the packet at hand.
    std::int32_t PacketBytes = 0;
    std::int32_t BytesSent = 0;
    Progress Committed;  // After the last layer that rate allocation has settled.
};

// Hands out the decoder's records by number, and takes them back. A record stays where it is while
// the server lives, and the numbers are recycled, so that after a frame's first precincts nothing
// is allocated.
class CodeBlockNodeServer {
public:
    // A fresh record.
    std::uint32_t Get() {
        if (free_.empty()) return Grow();
        const std::uint32_t number = free_.back();
        free_.pop_back();
        (*this)[number] = {};
        return number;
    }
    void Put(std::uint32_t number) { free_.push_back(number); }

    CodeBlockNode& operator[](std::uint32_t number) {
        return (*slabs_[number >> kSlabShift])[number & (kSlabSize - 1)];
    }

private:
    static constexpr int kSlabShift = 8;
    static constexpr std::uint32_t kSlabSize = 1 << kSlabShift;
    using Slab = std::array<CodeBlockNode, kSlabSize>;

    std::uint32_t Grow() {
        if (count_ % kSlabSize == 0) {
            // So that giving a record back never allocates.
            free_.reserve((slabs_.size() + 1) * kSlabSize);
            slabs_.push_back(std::make_unique<Slab>());
        }
        return count_++;
    }

    std::vector<std::unique_ptr<Slab>> slabs_;
    std::vector<std::uint32_t> free_;
    std::uint32_t count_ = 0;
};

}  // namespace j2k
