#pragma once

// Wire details shared by both ends of the instance peer; private to the platform layer. Every number
// and text on the wire is little-endian: the length, the tag and the title's UTF-16 units.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/LittleEndian.h"

namespace PeerWire {

constexpr char RequestTitle = 'T';
constexpr char RequestShow = 'S';
constexpr char RequestCopyData = 'C';
constexpr std::size_t LengthSize = 4;
constexpr std::size_t DataTagSize = 8; // dwData, before the copied bytes

inline std::string Frame(std::string_view Payload)
{
    std::string Result;
    Result.reserve(LengthSize + Payload.size());
    AppendLittleEndian(Result, static_cast<uint32_t>(Payload.size()));
    Result.append(Payload);
    return Result;
}

inline uint32_t DecodeLength(const char* Bytes)
{
    return LoadLittleEndian<uint32_t>(Bytes);
}

// True when the process at the other end of the connected socket runs as this user.
bool PeerIsSameUser(int Descriptor);

} // namespace PeerWire
