/*
 * Keeps a byte stream in a vector whose length is the capacity, with the used size and the
 * position tracked apart from it. The position may stand beyond the used size: a read there gives
 * 0, and a write first fills the gap. Growing can move the bytes, so a pointer from Memory() must
 * be fetched again afterwards.
 */
#include "platform/MemoryStream.h"

#include <algorithm>
#include <cstring>

int64_t TMemoryStream::Read(void* Buffer, int64_t Count)
{
    if (Count <= 0 || FPosition >= FSize)
        return 0;
    const int64_t Moved = std::min(Count, FSize - FPosition);
    std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(Moved));
    FPosition += Moved;
    return Moved;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count)
{
    if (Count <= 0)
        return 0;
    const int64_t End = FPosition + Count;
    if (End > static_cast<int64_t>(FData.size()))
        Grow(End);
    // Bytes past FSize may be left from before a shrink, so the gap is cleared: with size 10 and
    // position 15, writing 5 bytes zeroes 10 to 14 and makes the size 20.
    if (FPosition > FSize)
        std::memset(FData.data() + FSize, 0, static_cast<size_t>(FPosition - FSize));
    std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition = End;
    FSize = std::max(FSize, End);
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    int64_t Base = 0;
    if (Origin == soCurrent)
        Base = FPosition;
    else if (Origin == soEnd)
        Base = FSize;
    const int64_t NewPosition = Base + Offset;
    if (NewPosition < 0)
        throw EStreamError("seek before the start of a memory stream");
    FPosition = NewPosition;
    return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize)
{
    if (NewSize < 0)
        throw EStreamError("negative stream size");
    if (NewSize > static_cast<int64_t>(FData.size()))
        Grow(NewSize);
    if (NewSize > FSize)
        std::memset(FData.data() + FSize, 0, static_cast<size_t>(NewSize - FSize));
    FSize = NewSize;
    FPosition = std::min(FPosition, FSize);
}

void TMemoryStream::SetCapacity(int64_t Capacity)
{
    if (Capacity > static_cast<int64_t>(FData.size()))
        FData.resize(static_cast<size_t>(Capacity));
}

void TMemoryStream::Clear()
{
    // The swap releases the storage, which clear() would keep.
    std::vector<uint8_t>().swap(FData);
    FSize = 0;
    FPosition = 0;
}

void TMemoryStream::Grow(int64_t MinSize)
{
    const int64_t Current = static_cast<int64_t>(FData.size());
    // Growing by at least half keeps many small writes cheap: one byte into an empty stream gives
    // 4096, the next growth 10240.
    FData.resize(static_cast<size_t>(std::max(MinSize, Current + Current / 2 + 4096)));
}
