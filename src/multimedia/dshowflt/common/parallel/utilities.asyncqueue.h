// A locked queue and a locked list, and their bounded forms, on which producers and consumers wait.
//
// Any thread may call. No lock is held during a wait, and no container takes another's lock.
#pragma once

#include <deque>
#include <list>
#include <new>
#include <utility>

#include "src/multimedia/dshowflt/baseclasses/com/crit_sec.h"
#include "src/multimedia/dshowflt/common/parallel/utilities.thread.h"

namespace Utilities {

template <class T, class Container = std::deque<T>>
class cAsyncQueue {
public:
    // False when there is no memory for the element.
    [[nodiscard]] bool PushBack(T element) try {
        CAutoLock lock(lock_);
        elements_.push_back(std::move(element));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }

    // Leaves `out` untouched when the queue is empty.
    void PopFront(T& out) {
        CAutoLock lock(lock_);
        if (elements_.empty()) return;
        out = std::move(elements_.front());
        elements_.pop_front();
    }

    // A default element when the queue is empty.
    T Front() const {
        CAutoLock lock(lock_);
        return elements_.empty() ? T() : elements_.front();
    }

    bool IsEmpty() const {
        CAutoLock lock(lock_);
        return elements_.empty();
    }

    void Clear() {
        CAutoLock lock(lock_);
        elements_.clear();
    }

private:
    mutable CCritSec lock_;
    Container elements_;
};

// Reuses its nodes, so that adding to it cannot fail while it holds no more than it has reserved.
template <class T>
class cAsyncList {
public:
    explicit cAsyncList(std::size_t reserved = 0) : spare_(reserved) {}

    void PushBack(T element) {
        CAutoLock lock(lock_);
        if (spare_.empty()) spare_.emplace_back();
        spare_.front() = std::move(element);
        elements_.splice(elements_.end(), spare_, spare_.begin());
    }

    // Leaves `out` untouched when the list is empty.
    void PopFront(T& out) {
        CAutoLock lock(lock_);
        if (elements_.empty()) return;
        out = std::exchange(elements_.front(), T());
        spare_.splice(spare_.end(), elements_, elements_.begin());
    }

    std::size_t Count() const {
        CAutoLock lock(lock_);
        return elements_.size();
    }

    bool IsEmpty() const { return Count() == 0; }

    void Clear() {
        CAutoLock lock(lock_);
        for (T& element : elements_) element = T();
        spare_.splice(spare_.end(), elements_);
    }

private:
    mutable CCritSec lock_;
    std::list<T> elements_;
    std::list<T> spare_;
};

// Counts the free slots and the items of a bounded container.
class cSlotCounter {
public:
    explicit cSlotCounter(LONG capacity) : freeSlots_(capacity, capacity), items_(0, capacity) {}

    // Makes every waiting consumer return, if need be with nothing.
    void WakeConsumers() { items_.ReleaseAll(); }

protected:
    void ResetCounts() {
        items_.DrainAll();
        freeSlots_.ReleaseAll();
    }

    cSemaphore freeSlots_;
    cSemaphore items_;
};

template <class T>
class cAsyncBlockQueue : private cAsyncQueue<T>, public cSlotCounter {
public:
    explicit cAsyncBlockQueue(LONG capacity) : cSlotCounter(capacity) {}

    using cAsyncQueue<T>::IsEmpty;

    // Waits for a free slot. False when there is no memory for the element.
    [[nodiscard]] bool Push(T element) {
        freeSlots_.Wait(INFINITE);
        const bool pushed = this->PushBack(std::move(element));
        (pushed ? items_ : freeSlots_).Release();
        return pushed;
    }

    // Waits for an item. A consumer that is merely woken finds `out` untouched.
    void Pop(T& out) {
        items_.Wait(INFINITE);
        this->PopFront(out);
        freeSlots_.Release();
    }

    // Makes the queue as new. No other thread may be using it.
    void Clear() {
        cAsyncQueue<T>::Clear();
        ResetCounts();
    }
};

template <class T>
class cAsyncBlockList : private cAsyncList<T>, public cSlotCounter {
public:
    explicit cAsyncBlockList(LONG capacity) : cAsyncList<T>(capacity), cSlotCounter(capacity) {}

    using cAsyncList<T>::Count;
    using cAsyncList<T>::IsEmpty;

    // Waits for a free slot.
    void PushBack(T element) {
        freeSlots_.Wait(INFINITE);
        cAsyncList<T>::PushBack(std::move(element));
        items_.Release();
    }

    // Waits for an item. A consumer that is merely woken finds `out` untouched.
    void PopFront(T& out) {
        items_.Wait(INFINITE);
        cAsyncList<T>::PopFront(out);
        freeSlots_.Release();
    }

    // Makes the list as new. No other thread may be using it.
    void Clear() {
        cAsyncList<T>::Clear();
        ResetCounts();
    }
};

}  // namespace Utilities
