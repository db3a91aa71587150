#pragma once

// Wire details shared by both ends of the instance peer; private to the platform layer. Every number
// and text on the wire is little-endian: the length, the tag and the title's UTF-16 units.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/instance/InstancePeer.h"
#include "util/LittleEndian.h"

namespace PeerWire {

constexpr char RequestTitle = 'T';
constexpr char RequestShow = 'S';
// Show with the activation token of the start that asks, which the window needs to come forward on
// Wayland; a window that does not know it drops the request, and the sender asks with RequestShow then.
constexpr char RequestActivate = 'A';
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

// An activation token as a compositor makes them: printable ASCII without blanks, bounded in length.
inline bool IsActivationToken(std::string_view Token)
{
    if (Token.empty() || Token.size() > MaxActivationToken)
        return false;
    for (const char Byte : Token) {
        if (Byte < '!' || Byte > '~')
            return false;
    }
    return true;
}

// True when the process at the other end of the connected socket runs as this user.
bool PeerIsSameUser(int Descriptor);

} // namespace PeerWire
