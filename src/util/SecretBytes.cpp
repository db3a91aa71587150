#include "util/SecretBytes.h"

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

// Wipes Size bytes of Data, lets its pages go and frees it.
void Free(std::unique_ptr<uint8_t[]>& Data, std::size_t Size, std::size_t Capacity)
{
    SecureWipe(Data.get(), Size);
    UnlockSecretMemory(Data.get(), Capacity);
    Data.reset();
}

} // namespace

TSecretBytes::TSecretBytes(std::size_t Size) : FData(Allocate(Size)), FSize(Size), FCapacity(Size) {}

TSecretBytes::TSecretBytes(TSecretBytes&& Other) noexcept
    : FData(std::move(Other.FData)), FSize(std::exchange(Other.FSize, 0)), FCapacity(std::exchange(Other.FCapacity, 0))
{
}

TSecretBytes& TSecretBytes::operator=(TSecretBytes&& Other) noexcept
{
    if (this != &Other) {
        Clear();
        FData = std::move(Other.FData);
        FSize = std::exchange(Other.FSize, 0);
        FCapacity = std::exchange(Other.FCapacity, 0);
    }
    return *this;
}

void TSecretBytes::Reserve(std::size_t Capacity)
{
    if (Capacity <= FCapacity)
        return;
    std::unique_ptr<uint8_t[]> Data = Allocate(Capacity);
    if (FSize > 0)
        std::memcpy(Data.get(), FData.get(), FSize);
    Free(FData, FSize, FCapacity);
    FData = std::move(Data);
    FCapacity = Capacity;
}

void TSecretBytes::ResizeSlow(std::size_t NewSize)
{
    if (NewSize < FSize)
        SecureWipe(FData.get() + NewSize, FSize - NewSize);
    else
        Reserve(NewSize);
    FSize = NewSize;
}

void TSecretBytes::Clear()
{
    Free(FData, FSize, FCapacity);
    FSize = 0;
    FCapacity = 0;
}

std::unique_ptr<uint8_t[]> TSecretBytes::Release()
{
    FSize = 0;
    FCapacity = 0;
    return std::move(FData);
}
