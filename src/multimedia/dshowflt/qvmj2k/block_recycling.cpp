/*
 * Replaces the global operator new and delete, so that freed blocks of 4 KB to 16 MB are kept for
 * reuse while a BlockRecycling object exists. Requests in that range are rounded up to a size
 * class, and delete finds the class again from the size that the heap reports. One lock guards the
 * user count, the lists and their total; other sizes go straight to malloc and free.
 */
#include "src/multimedia/dshowflt/qvmj2k/block_recycling.h"

#include <malloc.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>

namespace {

constexpr std::size_t kSmallestBlock = 4 << 10;
constexpr std::size_t kLargestBlock = 16 << 20;
constexpr std::size_t kMostKept = 64 << 20;

// Eight sizes to each doubling, so that a block serves requests that are nearly the same.
constexpr auto kSizes = [] {
    std::array<std::size_t, 8 * std::countr_zero(kLargestBlock / kSmallestBlock) + 1> sizes{
        kSmallestBlock};
    for (std::size_t i = 1; i < sizes.size(); ++i) {
        // The step is an eighth of the power of two below: 4096, 4608, 5120 and so on to 8192,
        // then steps of 1024. Twelve doublings give 97 sizes, the last of them exactly
        // kLargestBlock.
        sizes[i] = sizes[i - 1] + std::bit_floor(sizes[i - 1]) / 8;
    }
    return sizes;
}();

bool IsRecycled(std::size_t size) {
    return size >= kSmallestBlock && size <= kLargestBlock;
}

// Gives the smallest class that holds the size: 5000 goes to 5120, at index 2. The size must not
// exceed kLargestBlock, or the index lies past the end.
std::size_t ClassOf(std::size_t size) {
    return std::ranges::lower_bound(kSizes, size) - kSizes.begin();
}

// Needs no construction, so it works before and after the module's other static objects.
class SlimLock {
public:
    void lock() { AcquireSRWLockExclusive(&lock_); }
    void unlock() { ReleaseSRWLockExclusive(&lock_); }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};

class Recycler {
public:
    void AddUser() {
        const std::lock_guard lock(lock_);
        ++users_;
    }

    void RemoveUser() {
        const std::lock_guard lock(lock_);
        // The last user to leave gives back everything that is kept.
        if (--users_ == 0) FreeKept();
    }

    void* Allocate(std::size_t sizeClass) {
        {
            // The lock ends with this scope, so the usual malloc runs without it.
            const std::lock_guard lock(lock_);
            if (kept_[sizeClass]) return Pop(sizeClass);
        }
        if (void* block = std::malloc(kSizes[sizeClass])) return block;
        const std::lock_guard lock(lock_);
        // When memory runs out, the kept blocks of all classes go back to the heap before one more
        // try.
        FreeKept();
        return std::malloc(kSizes[sizeClass]);
    }

    // False if the block is not wanted.
    bool Keep(void* block, std::size_t size) {
        const std::size_t sizeClass = ClassOf(size);
        const std::lock_guard lock(lock_);
        // A block whose size is not exactly that of its class is refused, because Pop would later
        // hand it out as a full one.
        if (users_ == 0 || size != kSizes[sizeClass] || keptBytes_ + size > kMostKept) return false;
        // The link is written into the freed block itself, so keeping it allocates nothing and
        // cannot call back into operator new.
        kept_[sizeClass] = new (block) KeptBlock{kept_[sizeClass]};
        keptBytes_ += size;
        return true;
    }

private:
    struct KeptBlock {
        KeptBlock* Next;
    };

    // The caller must hold the lock and have seen that the list is not empty.
    void* Pop(std::size_t sizeClass) {
        keptBytes_ -= kSizes[sizeClass];
        return std::exchange(kept_[sizeClass], kept_[sizeClass]->Next);
    }

    void FreeKept() {
        for (std::size_t sizeClass = 0; sizeClass < kept_.size(); ++sizeClass) {
            while (kept_[sizeClass]) std::free(Pop(sizeClass));
        }
    }

    SlimLock lock_;
    int users_ = 0;
    std::size_t keptBytes_ = 0;
    std::array<KeptBlock*, kSizes.size()> kept_{};
};

constinit Recycler recycler;

}  // namespace

BlockRecycling::BlockRecycling() {
    recycler.AddUser();
}

BlockRecycling::~BlockRecycling() {
    recycler.RemoveUser();
}

// The array and non-throwing forms all come down to these.

void* operator new(std::size_t size) {
    // malloc(0) may return null, which would look like a failure, so an empty request asks for one
    // byte.
    void* block = IsRecycled(size) ? recycler.Allocate(ClassOf(size))
                                   : std::malloc(std::max<std::size_t>(size, 1));
    return block ? block : throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    // A null block counts as size 0, which is outside the recycled range, and free accepts null.
    const std::size_t size = block ? _msize(block) : 0;
    if (!IsRecycled(size) || !recycler.Keep(block, size)) std::free(block);
}

void operator delete(void* block, std::size_t size) noexcept {
    // The requested size is enough to choose, since rounding up to a class never moves a size into
    // or out of the range. Small blocks thus skip the _msize call.
    IsRecycled(size) ? operator delete(block) : std::free(block);
}
