// How a failure travels from deep inside the codec to the call that reports it.
#pragma once

#include <new>
#include <stdexcept>

#include "j2k/codec.h"

namespace j2k {

struct CodecError {
    J2kStatus Status;
};

inline void Require(bool condition, J2kStatus failure) {
    if (!condition) [[unlikely]] {
        throw CodecError{failure};
    }
}

inline void Require(J2kStatus status) {
    Require(status == J2kStatus::Ok, status);
}

// Runs `work` and turns whatever stopped it into a status.
template <class Work>
J2kStatus StatusOf(Work&& work) noexcept {
    try {
        work();
        return J2kStatus::Ok;
    } catch (const CodecError& error) {
        return error.Status;
    } catch (const std::bad_alloc&) {
        return J2kStatus::OutOfMemory;
    } catch (const std::length_error&) {
        return J2kStatus::OutOfMemory;
    }
}

}  // namespace j2k
