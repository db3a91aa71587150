#include "platform/files/MemoryStream.h"

#include <algorithm>

#include "util/StringList.h"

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

void TakeFromStream(TMemoryStream& Stream, TStringList& Lines)
{
    const int64_t Position = Stream.GetPosition();
    const int64_t Size = Stream.GetSize();
    const auto Start = static_cast<size_t>(std::clamp<int64_t>(Position, 0, Size));
    Lines.TakeText(Stream.ReleaseMemory(), static_cast<size_t>(Size), Start);
}
