// Owns a codestream's precinct objects, and pools them by size so that the many precincts of a tile
// reuse a few allocations.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "j2k/codestream/packets/precinct.h"

namespace j2k {

// The objects that have room for one number of tag-tree nodes.
class PrecinctSizeClass {
public:
    explicit PrecinctSizeClass(int key) : key_(key) {}

    Precinct& Get();
    void Put(Precinct& precinct) { free_.Append(precinct); }
    std::int64_t GetBytes() const;

private:
    void Grow();

    int key_;
    std::vector<std::unique_ptr<Precinct>> objects_;
    PrecinctList free_;
};

class PrecinctServer {
public:
    explicit PrecinctServer(const CodeBufferServer& codeBuffers) : codeBuffers_(codeBuffers) {}

    // First unloads parked precincts, oldest first, while the code buffers are over their
    // threshold.
    Precinct& Allocate(int key);
    static void Recycle(Precinct& precinct);

    void Park(Precinct& precinct) { parked_.Append(precinct); }
    static void Unpark(Precinct& precinct) { precinct.Unlist(); }

    std::int64_t GetBytes() const;

private:
    const CodeBufferServer& codeBuffers_;
    std::map<int, PrecinctSizeClass> classes_;
    PrecinctList parked_;
};

}  // namespace j2k
