#pragma once

#include <cstddef>

// Watches one heap block made with new[] for the moment it is freed: whether its first Size bytes were
// all zeros then is read just before the memory goes back, so no freed memory is ever read. A program
// that links this gets its own array new and delete (on malloc and free); a block that is never freed
// shows as never freed. Watches are for one thread.
class TFreedBlockWatch
{
public:
    TFreedBlockWatch(const void* Block, std::size_t Size);
    ~TFreedBlockWatch();
    TFreedBlockWatch(const TFreedBlockWatch&) = delete;
    TFreedBlockWatch& operator=(const TFreedBlockWatch&) = delete;

    bool Freed() const;
    // True when the block was freed with every watched byte zero.
    bool FreedWiped() const;

private:
    int FSlot;
};
