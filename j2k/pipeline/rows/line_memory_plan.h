// The memory for all rows of one component in one column of tiles.
//
// First every user reserves what it will need, then the plan allocates one aligned block, then each
// user carves out exactly what it reserved, in any order. The block serves the next tile too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "j2k/codestream/aligned_array.h"
#include "j2k/codestream/error.h"
#include "j2k/codestream/geometry.h"

namespace j2k {

class LineMemoryPlan {
public:
    void Reset() { needed_ = carved_ = 0; }

    void Reserve(std::int64_t bytes) { needed_ += RoundUp(bytes, kVectorBytes); }

    void Finalize() {
        Require(needed_ < PTRDIFF_MAX, J2kStatus::OutOfMemory);
        block_.Reserve(static_cast<std::size_t>(needed_));
    }

    std::byte* Carve(std::int64_t bytes) {
        std::byte* const start = block_.Data() + carved_;
        carved_ += RoundUp(bytes, kVectorBytes);
        return start;
    }

    std::size_t GetCapacity() const { return block_.Capacity(); }

private:
    AlignedArray<std::byte> block_;
    std::int64_t needed_ = 0;
    std::int64_t carved_ = 0;
};

}  // namespace j2k
