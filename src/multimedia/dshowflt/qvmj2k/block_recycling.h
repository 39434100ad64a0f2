// Keeps the large blocks that one frame frees for the next frame to allocate.
//
// The codec starts every frame from nothing, and the system's heap hands freed megabytes straight
// back to the kernel. Faulting them in again can take as long as decoding. So the module has its
// own operator new and delete, which recycle large blocks for as long as any object of this class
// exists. When the last one goes, everything returns to the heap. Any thread may call.
#pragma once

class BlockRecycling {
public:
    BlockRecycling();
    BlockRecycling(const BlockRecycling&) = delete;
    BlockRecycling& operator=(const BlockRecycling&) = delete;
    ~BlockRecycling();
};
