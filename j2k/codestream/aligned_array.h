// Uninitialised working storage for vector code. It only grows, so one allocation serves many uses.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace j2k {

inline constexpr int kVectorBytes = 32;

template <class T>
class AlignedArray {
    static_assert(std::is_trivial_v<T>);

public:
    T* Data() const { return data_; }
    std::size_t Capacity() const { return capacity_; }

    // Makes room for `count` elements, of which the first `keep` survive a move.
    void Reserve(std::size_t count, std::size_t keep = 0) {
        if (count <= capacity_) return;
        const std::size_t total = count + (kVectorBytes + sizeof(T) - 1) / sizeof(T);
        auto storage = std::make_unique_for_overwrite<T[]>(total);
        void* start = storage.get();
        std::size_t space = total * sizeof(T);
        T* data = static_cast<T*>(std::align(kVectorBytes, count * sizeof(T), start, space));
        std::copy_n(data_, keep, data);
        storage_ = std::move(storage);
        data_ = data;
        capacity_ = count;
    }

private:
    std::unique_ptr<T[]> storage_;
    T* data_ = nullptr;
    std::size_t capacity_ = 0;
};

}  // namespace j2k
