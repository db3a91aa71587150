/*
 * Holds the general paths behind the 16-byte shortcuts of Read and Write, and the resizing they
 * rely on. The position may lie past the end: reading there gives nothing, and writing there first
 * fills the gap with zeros through Extend.
 */
#include "platform/files/MemoryStream.h"

#include <algorithm>

#include "util/StringList.h"

int64_t TMemoryStream::ReadAny(void* Buffer, int64_t Count)
{
    if (Count <= 0 || FPosition >= Size())
        return 0;
    const int64_t Moved = std::min(Count, Size() - FPosition);
    std::memcpy(Buffer, FData.Data() + FPosition, static_cast<size_t>(Moved));
    FPosition += Moved;
    return Moved;
}

int64_t TMemoryStream::WriteAny(const void* Buffer, int64_t Count)
{
    if (Count <= 0)
        return 0;
    const int64_t End = FPosition + Count;
    // With 10 bytes held, writing 5 at position 20 makes the size 25: Extend zeroes bytes 10 to 19
    // and the copy below fills 20 to 24.
    if (End > Size())
        Extend(End, FPosition);
    std::memcpy(FData.Data() + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition = End;
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    FPosition = SeekTarget(Offset, Origin, FPosition, Size());
    return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize)
{
    if (NewSize < 0)
        throw EStreamError("negative stream size");
    if (NewSize > Size())
        Extend(NewSize, NewSize);
    else
        FData.Resize(static_cast<size_t>(NewSize));
    FPosition = std::min(FPosition, Size());
}

void TMemoryStream::SetCapacity(int64_t Capacity)
{
    if (Capacity > static_cast<int64_t>(FData.Capacity()))
        FData.Reserve(static_cast<size_t>(Capacity));
}

void TMemoryStream::Clear()
{
    FData.Clear();
    FPosition = 0;
}

TSecretBytes TMemoryStream::ReleaseMemory()
{
    FPosition = 0;
    return std::move(FData);
}

void TMemoryStream::Extend(int64_t NewSize, int64_t ZerosEnd)
{
    const int64_t OldSize = Size();
    const auto Capacity = static_cast<int64_t>(FData.Capacity());
    // Growing by half plus 4096 keeps many small writes from moving the data each time: at
    // capacity 8192, a need for 8200 bytes reserves 16384.
    if (NewSize > Capacity)
        FData.Reserve(static_cast<size_t>(std::max(NewSize, Capacity + Capacity / 2 + 4096)));
    FData.Resize(static_cast<size_t>(NewSize));
    if (ZerosEnd > OldSize)
        std::memset(FData.Data() + OldSize, 0, static_cast<size_t>(ZerosEnd - OldSize));
}

void TakeFromStream(TMemoryStream& Stream, TStringList& Lines, size_t Trusted)
{
    // Position and size must be read first, because ReleaseMemory resets the position and gives
    // the bytes away.
    const int64_t Position = Stream.GetPosition();
    const int64_t Size = Stream.GetSize();
    // A position past the end becomes the size, which leaves no text to load.
    const auto Start = static_cast<size_t>(std::clamp<int64_t>(Position, 0, Size));
    Lines.TakeText(Stream.ReleaseMemory(), Start, Trusted);
}
