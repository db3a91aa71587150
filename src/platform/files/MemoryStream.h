#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "util/SecretBytes.h"
#include "util/Stream.h"

class TStringList;

// A stream held in memory, which may hold plain text: every byte it gives back is wiped first, when it
// grows, shrinks, is cleared, assigned or ends. Writing past the end grows it; reading past the end is a
// short read.
class TMemoryStream : public TStream
{
public:
    TMemoryStream() = default;
    // Takes Bytes over as its content, positioned at the start.
    explicit TMemoryStream(TSecretBytes Bytes) : FData(std::move(Bytes)) {}
    TMemoryStream(TMemoryStream&& Other) noexcept
        : FData(std::move(Other.FData)), FPosition(std::exchange(Other.FPosition, 0))
    {
    }
    TMemoryStream& operator=(TMemoryStream&& Other) noexcept
    {
        FData = std::move(Other.FData);
        FPosition = std::exchange(Other.FPosition, 0);
        return *this;
    }

    // Pieces that need no growing are copied here, in line where the stream's type is known.
    int64_t Read(void* Buffer, int64_t Count) override
    {
        if (Count == 16 && FPosition >= 0 && Size() - FPosition >= 16) {
            std::memcpy(Buffer, FData.Data() + FPosition, 16);
            FPosition += 16;
            return 16;
        }
        return ReadAny(Buffer, Count);
    }
    int64_t Write(const void* Buffer, int64_t Count) override
    {
        if (Count == 16 && FPosition <= Size() && static_cast<int64_t>(FData.Capacity()) - FPosition >= 16) {
            if (FPosition + 16 > Size())
                FData.Resize(static_cast<std::size_t>(FPosition + 16));
            std::memcpy(FData.Data() + FPosition, Buffer, 16);
            FPosition += 16;
            return 16;
        }
        return WriteAny(Buffer, Count);
    }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t GetSize() override { return Size(); }
    void SetSize(int64_t NewSize) override;

    // Reserves room for Capacity bytes, so that writing up to that size never moves the data. The room
    // is not filled in advance, so reserving more than gets written costs no memory in use.
    void SetCapacity(int64_t Capacity);
    void Clear();
    // Hands the bytes (GetSize() of them, wiped when they go) to the caller and leaves the stream empty.
    TSecretBytes ReleaseMemory();

    const uint8_t* Memory() const { return FData.Data(); }
    uint8_t* Memory() { return FData.Data(); }

private:
    int64_t Size() const { return static_cast<int64_t>(FData.Size()); }
    int64_t ReadAny(void* Buffer, int64_t Count);
    int64_t WriteAny(const void* Buffer, int64_t Count);
    // Makes the stream NewSize bytes long, reserving room ahead; the bytes it gains before ZerosEnd
    // are zeros, the rest are for the caller to fill.
    void Extend(int64_t NewSize, int64_t ZerosEnd);

    TSecretBytes FData; // the stream's bytes, and room reserved behind them
    int64_t FPosition = 0;
};

// Loads Lines from Stream's position as TStringList::LoadFromStream does, but hands the stream's memory
// to the lines instead of copying it, so that a decrypted text is never held twice; Stream is left empty.
// Trusted as for TStringList::TakeText.
void TakeFromStream(TMemoryStream& Stream, TStringList& Lines, size_t Trusted = 0);
