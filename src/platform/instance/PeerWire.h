#pragma once

// Wire details shared by both ends of the instance peer; private to the platform layer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace PeerWire {

constexpr char RequestTitle = 'T';
constexpr char RequestShow = 'S';
constexpr char RequestCopyData = 'C';
constexpr std::size_t LengthSize = 4;
constexpr std::size_t DataTagSize = 8; // dwData, little-endian, before the copied bytes

inline std::string Frame(std::string_view Payload)
{
    const auto Length = static_cast<uint32_t>(Payload.size());
    std::string Result;
    Result.reserve(LengthSize + Payload.size());
    for (int Shift = 24; Shift >= 0; Shift -= 8)
        Result.push_back(static_cast<char>((Length >> Shift) & 0xFF));
    Result.append(Payload);
    return Result;
}

inline uint32_t DecodeLength(const char* Bytes)
{
    uint32_t Length = 0;
    for (std::size_t I = 0; I < LengthSize; ++I)
        Length = (Length << 8) | static_cast<unsigned char>(Bytes[I]);
    return Length;
}

// True when the process at the other end of the connected socket runs as this user.
bool PeerIsSameUser(int Descriptor);

} // namespace PeerWire
