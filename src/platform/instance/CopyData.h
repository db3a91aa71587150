#pragma once

#include <cstddef>
#include <cstdint>

// The record a second start hands to the running window: the path as UTF-16 text with its
// terminating null; cbData is its size in bytes. The data are valid only during the call.
struct COPYDATASTRUCT
{
    uintptr_t dwData = 0;
    uint32_t cbData = 0;
    const void* lpData = nullptr;
};

// The receiving window keeps at most this many UTF-16 units of a handed-over path. A longer path would
// arrive cut and name another file, so the sender does not hand it over and the receiver refuses it.
constexpr std::size_t MaxHandOffChars = 255;
