#pragma once

#include <cstdint>
#include <vector>

#include "platform/Stream.h"

// A stream held in memory. Writing past the end grows it; reading past the end is a short read.
class TMemoryStream : public TStream
{
public:
    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t GetSize() override { return FSize; }
    void SetSize(int64_t NewSize) override;

    // Reserves room for Capacity bytes, so that writing up to that size never moves the data.
    void SetCapacity(int64_t Capacity);
    void Clear();

    const uint8_t* Memory() const { return FData.data(); }
    uint8_t* Memory() { return FData.data(); }

private:
    void Grow(int64_t MinSize);

    std::vector<uint8_t> FData; // its size is the capacity; FSize bytes of it are in use
    int64_t FSize = 0;
    int64_t FPosition = 0;
};
