#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/memory/MemoryPages.h"
#include "util/Stream.h"

class TStringList;

// A stream held in memory. Writing past the end grows it; reading past the end is a short read.
class TMemoryStream : public TStream
{
public:
    // Pieces that need no growing are copied here, in line where the stream's type is known.
    int64_t Read(void* Buffer, int64_t Count) override
    {
        if (Count == 16 && FPosition >= 0 && FSize - FPosition >= 16) {
            std::memcpy(Buffer, FData.get() + FPosition, 16);
            FPosition += 16;
            return 16;
        }
        return ReadAny(Buffer, Count);
    }
    int64_t Write(const void* Buffer, int64_t Count) override
    {
        if (Count == 16 && FPosition <= FSize && FCapacity - FPosition >= 16) {
            std::memcpy(FData.get() + FPosition, Buffer, 16);
            FPosition += 16;
            if (FPosition > FSize)
                FSize = FPosition;
            return 16;
        }
        return WriteAny(Buffer, Count);
    }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t GetSize() override { return FSize; }
    void SetSize(int64_t NewSize) override;

    // Reserves room for Capacity bytes, so that writing up to that size never moves the data. The room
    // is not filled in advance, so reserving more than gets written costs no memory in use.
    void SetCapacity(int64_t Capacity);
    void Clear();
    // Hands the memory (at least GetSize() bytes) to the caller and leaves the stream empty.
    std::unique_ptr<uint8_t[]> ReleaseMemory();

    const uint8_t* Memory() const { return FData.get(); }
    uint8_t* Memory() { return FData.get(); }

private:
    int64_t ReadAny(void* Buffer, int64_t Count);
    int64_t WriteAny(const void* Buffer, int64_t Count);
    void Grow(int64_t MinSize);
    void Reallocate(int64_t NewCapacity);

    std::unique_ptr<uint8_t[]> FData; // FCapacity bytes; the first FSize are in use
    int64_t FCapacity = 0;
    int64_t FSize = 0;
    int64_t FPosition = 0;
};

// Loads Lines from Stream's position as TStringList::LoadFromStream does, but hands the stream's memory
// to the lines instead of copying it, so that a decrypted text is never held twice; Stream is left empty.
void TakeFromStream(TMemoryStream& Stream, TStringList& Lines);
