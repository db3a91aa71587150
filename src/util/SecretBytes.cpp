/*
 * Manages a heap block of secret bytes that is wiped and unlocked before it is freed. FWiped
 * counts the bytes at the start that are zero already, so Clear, Reserve and a shrinking
 * ResizeSlow wipe only from there up to the size.
 */
#include "util/SecretBytes.h"

#include <algorithm>
#include <cstring>

#include "platform/memory/MemoryPages.h"

namespace {

std::unique_ptr<uint8_t[]> Allocate(std::size_t Size)
{
    auto Data = std::make_unique_for_overwrite<uint8_t[]>(Size);
    AdviseLargeMemory(Data.get(), Size);
    LockSecretMemory(Data.get(), Size);
    return Data;
}

// Wipes Size bytes of Data but the first Wiped, lets its pages go and frees it.
void Free(std::unique_ptr<uint8_t[]>& Data, std::size_t Wiped, std::size_t Size, std::size_t Capacity)
{
    if (Size > Wiped)
        SecureWipe(Data.get() + Wiped, Size - Wiped);
    UnlockSecretMemory(Data.get(), Capacity);
    Data.reset();
}

} // namespace

TSecretBytes::TSecretBytes(std::size_t Size) : FData(Allocate(Size)), FSize(Size), FCapacity(Size) {}

TSecretBytes::TSecretBytes(TSecretBytes&& Other) noexcept
    : FData(std::move(Other.FData)), FSize(std::exchange(Other.FSize, 0)), FCapacity(std::exchange(Other.FCapacity, 0)),
      FWiped(std::exchange(Other.FWiped, 0))
{
}

TSecretBytes& TSecretBytes::operator=(TSecretBytes&& Other) noexcept
{
    if (this != &Other) {
        // The old bytes go first, since the pointer's own assignment would free them unwiped.
        Clear();
        FData = std::move(Other.FData);
        FSize = std::exchange(Other.FSize, 0);
        FCapacity = std::exchange(Other.FCapacity, 0);
        FWiped = std::exchange(Other.FWiped, 0);
    }
    return *this;
}

void TSecretBytes::Reserve(std::size_t Capacity)
{
    if (Capacity <= FCapacity)
        return;
    std::unique_ptr<uint8_t[]> Data = Allocate(Capacity);
    // An empty holder may have no block, and memcpy must not be given a null pointer even for zero
    // bytes.
    if (FSize > 0)
        std::memcpy(Data.get(), FData.get(), FSize);
    Free(FData, FWiped, FSize, FCapacity);
    FData = std::move(Data);
    FCapacity = Capacity;
    FWiped = 0; // the copy holds zeros there, in pages of its own
}

void TSecretBytes::ResizeSlow(std::size_t NewSize)
{
    if (NewSize < FSize) {
        // With 100 bytes of which 40 are wiped, a new size of 60 wipes 60 to 99; a new size of 30
        // wipes 40 to 99 and lowers FWiped to 30.
        const std::size_t From = std::max(NewSize, FWiped);
        if (FSize > From)
            SecureWipe(FData.get() + From, FSize - From);
        FWiped = std::min(FWiped, NewSize);
    } else if (NewSize > FSize) {
        Reserve(NewSize);
        FWiped = 0;
    }
    FSize = NewSize;
}

void TSecretBytes::Clear()
{
    Free(FData, FWiped, FSize, FCapacity);
    FSize = 0;
    FCapacity = 0;
    FWiped = 0;
}

void TSecretBytes::ReleaseBefore(std::size_t End)
{
    End = std::min(End, FSize);
    if (End <= FWiped)
        return;
    SecureWipe(FData.get() + FWiped, End - FWiped);
    FWiped = End;
    // Starts at the block's beginning, because a page that straddled the earlier end may now lie
    // wholly before the new one.
    ReleaseMemoryPages(FData.get(), End);
}
