// Storage for compressed data: chains of small buffers, which a server recycles so that coding a
// block does not touch the heap.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "j2k/codestream/io/byte_source.h"

namespace j2k {

struct CodeBuffer {
    static constexpr int kPayloadBytes = 28;

    CodeBuffer* Next;
    std::array<std::uint8_t, kPayloadBytes> Payload;
};

// Owns every buffer that it hands out, and frees them all with itself.
class CodeBufferServer {
public:
    CodeBuffer* Get() {
        if (!free_) AddSlab();
        CodeBuffer* buffer = free_;
        free_ = buffer->Next;
        buffer->Next = nullptr;
        peak_ = std::max(peak_, ++inUse_);
        return buffer;
    }

    void Put(CodeBuffer* buffer) {
        buffer->Next = free_;
        free_ = buffer;
        --inUse_;
    }

    void PutChain(CodeBuffer* first);

    std::int64_t GetBytesInUse() const { return inUse_ * std::int64_t{sizeof(CodeBuffer)}; }
    std::int64_t GetPeakBytes() const { return peak_ * std::int64_t{sizeof(CodeBuffer)}; }

    // Above this many payload bytes, parked precincts give their data back.
    void RaiseThreshold(std::int64_t bytes) { threshold_ += bytes; }
    bool IsOverThreshold() const { return inUse_ * CodeBuffer::kPayloadBytes > threshold_; }

private:
    using Slab = std::array<CodeBuffer, 200>;

    void AddSlab();

    std::vector<std::unique_ptr<Slab>> slabs_;
    CodeBuffer* free_ = nullptr;
    std::int64_t inUse_ = 0;
    std::int64_t peak_ = 0;
    std::int64_t threshold_ = 0;
};

// A place in a chain. Reading stops short of what was written; that is the caller's to know.
class ChainCursor {
public:
    ChainCursor() = default;
    explicit ChainCursor(CodeBuffer* first) : current_(first) {}

    CodeBuffer* GetBuffer() const { return current_; }

    // The next `count` bytes, or as many of them as lie in one buffer.
    std::span<std::uint8_t> Take(int count) {
        if (position_ == CodeBuffer::kPayloadBytes) *this = ChainCursor(current_->Next);
        count = std::min(count, CodeBuffer::kPayloadBytes - position_);
        position_ += count;
        return std::span(current_->Payload).subspan(position_ - count, count);
    }

    void Skip(int count);
    void Read(std::span<std::uint8_t> bytes);
    // The cursor must stand at the end of its chain.
    void Append(ByteSpan bytes, CodeBufferServer& server);

private:
    CodeBuffer* current_ = nullptr;
    int position_ = 0;
};

}  // namespace j2k
