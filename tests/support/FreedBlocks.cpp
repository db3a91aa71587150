/*
 * Replaces the array forms of new and delete so that a watched block can be examined just before
 * it is released. A TFreedBlockWatch takes a slot in the shared Watches table, delete[] records
 * the result there, and the object reads it back by its index.
 */
#include "FreedBlocks.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace {

struct TWatch
{
    const void* Block = nullptr;
    std::size_t Size = 0;
    bool Freed = false;
    bool Wiped = false;
};

std::array<TWatch, 8> Watches;

void NoteFree(void* Block)
{
    for (TWatch& Watch : Watches) {
        // A slot that has seen its block freed is skipped, so a later block at the same address
        // cannot overwrite the result.
        if (Watch.Block == nullptr || Watch.Block != Block || Watch.Freed)
            continue;
        const auto* Bytes = static_cast<const unsigned char*>(Block);
        Watch.Freed = true;
        Watch.Wiped = std::all_of(Bytes, Bytes + Watch.Size, [](unsigned char Byte) { return Byte == 0; });
    }
}

} // namespace

void* operator new[](std::size_t Size)
{
    // malloc may return null for size 0, which would look like a failure.
    if (void* Block = std::malloc(Size == 0 ? 1 : Size))
        return Block;
    throw std::bad_alloc();
}

void operator delete[](void* Block) noexcept
{
    if (Block == nullptr)
        return;
    NoteFree(Block);
    std::free(Block);
}

void operator delete[](void* Block, std::size_t) noexcept
{
    operator delete[](Block);
}

TFreedBlockWatch::TFreedBlockWatch(const void* Block, std::size_t Size)
{
    // A null Block marks a free slot, so at most eight watches can exist at once.
    const auto Free = std::find_if(Watches.begin(), Watches.end(), [](const TWatch& W) { return W.Block == nullptr; });
    if (Free == Watches.end())
        throw std::logic_error("too many freed-block watches");
    *Free = TWatch{Block, Size, false, false};
    FSlot = static_cast<int>(Free - Watches.begin());
}

TFreedBlockWatch::~TFreedBlockWatch()
{
    Watches[static_cast<std::size_t>(FSlot)] = TWatch{};
}

bool TFreedBlockWatch::Freed() const
{
    return Watches[static_cast<std::size_t>(FSlot)].Freed;
}

bool TFreedBlockWatch::FreedWiped() const
{
    const TWatch& Watch = Watches[static_cast<std::size_t>(FSlot)];
    return Watch.Freed && Watch.Wiped;
}
