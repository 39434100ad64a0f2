/*
 * Hands out precinct objects from a free list for each node count, making a new one only when that
 * list is empty.
 */
#include "j2k/codestream/packets/precinct_server.h"

namespace j2k {

Precinct& PrecinctSizeClass::Get() {
    if (!free_.GetFirst()) Grow();
    Precinct& precinct = *free_.GetFirst();
    free_.Remove(precinct);
    return precinct;
}

void PrecinctSizeClass::Grow() {
    Put(*objects_.emplace_back(std::make_unique<Precinct>(*this, key_)));
}

std::int64_t PrecinctSizeClass::GetBytes() const {
    constexpr std::int64_t kNodeBytes = sizeof(TagNode);
    const std::int64_t objectBytes = sizeof(Precinct) + key_ * kNodeBytes;
    return std::ssize(objects_) * objectBytes;
}

Precinct& PrecinctServer::Allocate(int key) {
    while (parked_.GetFirst() && codeBuffers_.IsOverThreshold()) {
        parked_.GetFirst()->GetSlot().Unload();
    }
    // Map entries do not move, so the reference that each precinct keeps to its size class stays
    // valid as classes are added.
    return classes_.try_emplace(key, key).first->second.Get();
}

void PrecinctServer::Recycle(Precinct& precinct) {
    // A precinct's links serve one list at a time, so it must leave any other before Put appends
    // it.
    precinct.Unlist();
    precinct.GetSizeClass().Put(precinct);
}

std::int64_t PrecinctServer::GetBytes() const {
    std::int64_t bytes = 0;
    for (const auto& [key, sizeClass] : classes_) bytes += sizeClass.GetBytes();
    return bytes;
}

}  // namespace j2k
