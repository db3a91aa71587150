#include "platform/files/MemoryStream.h"

#include <algorithm>

#include <sys/mman.h>
#include <unistd.h>

void AdviseLargeMemory(void* Data, size_t Size)
{
    constexpr uintptr_t HugePage = 2 * 1024 * 1024;
    if (Size < 2 * HugePage)
        return;
    const uintptr_t Begin = (reinterpret_cast<uintptr_t>(Data) + HugePage - 1) & ~(HugePage - 1);
    const uintptr_t End = (reinterpret_cast<uintptr_t>(Data) + Size) & ~(HugePage - 1);
#ifdef MADV_HUGEPAGE
    // Only advice: where huge pages are off or short, the buffer simply keeps ordinary pages.
    if (End > Begin)
        (void)::madvise(reinterpret_cast<void*>(Begin), End - Begin, MADV_HUGEPAGE);
#endif
}

void ReleaseMemoryPages(void* Data, size_t Size)
{
    const uintptr_t Page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t Begin = (reinterpret_cast<uintptr_t>(Data) + Page - 1) & ~(Page - 1);
    const uintptr_t End = (reinterpret_cast<uintptr_t>(Data) + Size) & ~(Page - 1);
    if (End > Begin)
        (void)::madvise(reinterpret_cast<void*>(Begin), End - Begin, MADV_DONTNEED);
}

int64_t TMemoryStream::ReadAny(void* Buffer, int64_t Count)
{
    if (Count <= 0 || FPosition >= FSize)
        return 0;
    const int64_t Moved = std::min(Count, FSize - FPosition);
    std::memcpy(Buffer, FData.get() + FPosition, static_cast<size_t>(Moved));
    FPosition += Moved;
    return Moved;
}

int64_t TMemoryStream::WriteAny(const void* Buffer, int64_t Count)
{
    if (Count <= 0)
        return 0;
    const int64_t End = FPosition + Count;
    if (End > FCapacity)
        Grow(End);
    if (FPosition > FSize)
        std::memset(FData.get() + FSize, 0, static_cast<size_t>(FPosition - FSize));
    std::memcpy(FData.get() + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition = End;
    FSize = std::max(FSize, End);
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    FPosition = SeekTarget(Offset, Origin, FPosition, FSize);
    return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize)
{
    if (NewSize < 0)
        throw EStreamError("negative stream size");
    if (NewSize > FCapacity)
        Grow(NewSize);
    if (NewSize > FSize)
        std::memset(FData.get() + FSize, 0, static_cast<size_t>(NewSize - FSize));
    FSize = NewSize;
    FPosition = std::min(FPosition, FSize);
}

void TMemoryStream::SetCapacity(int64_t Capacity)
{
    if (Capacity > FCapacity)
        Reallocate(Capacity);
}

void TMemoryStream::Clear()
{
    FData.reset();
    FCapacity = 0;
    FSize = 0;
    FPosition = 0;
}

std::unique_ptr<uint8_t[]> TMemoryStream::ReleaseMemory()
{
    std::unique_ptr<uint8_t[]> Data = std::move(FData);
    Clear();
    return Data;
}

void TMemoryStream::Grow(int64_t MinSize)
{
    Reallocate(std::max(MinSize, FCapacity + FCapacity / 2 + 4096));
}

void TMemoryStream::Reallocate(int64_t NewCapacity)
{
    // Left unfilled: only the bytes in use are copied, and the rest is written before it is read.
    auto Data = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(NewCapacity));
    AdviseLargeMemory(Data.get(), static_cast<size_t>(NewCapacity));
    if (FSize > 0)
        std::memcpy(Data.get(), FData.get(), static_cast<size_t>(FSize));
    FData = std::move(Data);
    FCapacity = NewCapacity;
}
