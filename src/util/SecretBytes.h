#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/memory/SecureWipe.h"

// Bytes that hold a key, a password or plain text: owned by one holder, never copied, and wiped
// before their memory goes back, whichever way it goes. Growing moves the bytes and wipes where they
// were; shrinking wipes the bytes cut off; a holder moved from holds nothing. Room that was reserved
// but never taken into the size is neither filled nor wiped, so reserving costs no memory in use.
class TSecretBytes
{
public:
    TSecretBytes() = default;
    // Size bytes, not filled.
    explicit TSecretBytes(std::size_t Size);
    ~TSecretBytes() { Clear(); }
    TSecretBytes(TSecretBytes&& Other) noexcept;
    TSecretBytes& operator=(TSecretBytes&& Other) noexcept;
    TSecretBytes(const TSecretBytes&) = delete;
    TSecretBytes& operator=(const TSecretBytes&) = delete;

    uint8_t* Data() { return FData.get(); }
    const uint8_t* Data() const { return FData.get(); }
    std::size_t Size() const { return FSize; }
    std::size_t Capacity() const { return FCapacity; }

    // Room for Capacity bytes, so that growing up to that size never moves them; never shrinks.
    void Reserve(std::size_t Capacity);
    // Bytes added are not filled; bytes cut off are wiped at once. Growth beyond the room reserves
    // exactly NewSize: callers that grow step by step reserve ahead themselves.
    void Resize(std::size_t NewSize)
    {
        if (NewSize > FSize && NewSize <= FCapacity) {
            FSize = NewSize;
            FWiped = 0;
        } else
            ResizeSlow(NewSize);
    }
    // Wipes the bytes and gives the memory back.
    void Clear();

    // For a reader that is done with the bytes before End (at most the size): wipes them and gives their
    // whole pages back to the system. They read as zeros from then on, and no later wipe touches them
    // again, so that they stay given back; they are not to be written. Growing takes them in again: they
    // are wiped with the rest from then on.
    void ReleaseBefore(std::size_t End);

private:
    void ResizeSlow(std::size_t NewSize);

    std::unique_ptr<uint8_t[]> FData; // FCapacity bytes; the first FSize may hold secrets
    std::size_t FSize = 0;
    std::size_t FCapacity = 0;
    std::size_t FWiped = 0; // bytes at the start that are wiped and given back already
};

template <typename T> struct TIsString : std::false_type
{
};
template <typename TChar> struct TIsString<std::basic_string<TChar>> : std::true_type
{
};

// A value that holds a secret in place, for the interfaces that take it as such (a key array, a key
// schedule, a cipher state, a narrow password): wiped where it lives when its holder goes. A string is
// wiped over its whole room, so that text it held before it shrank goes too.
template <typename T> class TWiped
{
    static_assert(std::is_trivially_copyable_v<T> || TIsString<T>::value,
                  "a value wiped in place is bytes or a string");

public:
    template <typename... TArgs> explicit TWiped(TArgs&&... Args) : FValue(std::forward<TArgs>(Args)...) {}
    ~TWiped()
    {
        if constexpr (std::is_trivially_copyable_v<T>) {
            SecureWipe(&FValue, sizeof FValue);
        } else {
            FValue.resize(FValue.capacity());
            WipeSecret(FValue);
        }
    }
    TWiped(const TWiped&) = delete;
    TWiped& operator=(const TWiped&) = delete;

    T& Value() { return FValue; }
    const T& Value() const { return FValue; }

private:
    T FValue;
};
