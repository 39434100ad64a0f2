/*
 * Grows the pool behind the buffer server's free list and moves bytes through chains of buffers.
 * The cursor loops rest on Take, which returns at most what is left in one buffer and follows Next
 * only on the call after that buffer was used up. A cursor that has just filled a buffer therefore
 * still stands in it.
 */
#include "j2k/codestream/packets/code_buffer.h"

#include <cstring>
#include <utility>

namespace j2k {
namespace {

// Nearly every piece is a whole payload, and a copy of a known size is two instructions.
void CopyPiece(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
    if (count == CodeBuffer::kPayloadBytes) {
        std::memcpy(to, from, CodeBuffer::kPayloadBytes);
    } else {
        for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
    }
}

}  // namespace

void CodeBufferServer::AddSlab() {
    Slab& slab = *slabs_.emplace_back(std::make_unique_for_overwrite<Slab>());
    // Pushed last to first, so that Get hands the slab out from its first buffer onwards.
    for (auto buffer = slab.rbegin(); buffer != slab.rend(); ++buffer) {
        buffer->Next = std::exchange(free_, &*buffer);
    }
}

// Put overwrites Next, so the successor is fetched before the buffer goes back.
void CodeBufferServer::PutChain(CodeBuffer* first) {
    while (first) Put(std::exchange(first, first->Next));
}

void ChainCursor::Skip(int count) {
    while (count > 0) count -= static_cast<int>(Take(count).size());
}

void ChainCursor::Read(std::span<std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const auto piece = Take(static_cast<int>(bytes.size()));
        CopyPiece(bytes.data(), piece.data(), piece.size());
        bytes = bytes.subspan(piece.size());
    }
}

void ChainCursor::Append(ByteSpan bytes, CodeBufferServer& server) {
    while (!bytes.empty()) {
        // Linked before Take follows Next. From position 20, ten bytes fill the last 8 places,
        // then put 2 into a new buffer.
        if (position_ == CodeBuffer::kPayloadBytes) current_->Next = server.Get();
        const auto piece = Take(static_cast<int>(bytes.size()));
        CopyPiece(piece.data(), bytes.data(), piece.size());
        bytes = bytes.subspan(piece.size());
    }
}

}  // namespace j2k
