#pragma once

#include <cstdint>

// The record a second start hands to the running window: the path as UTF-16 text with its
// terminating null; cbData is its size in bytes. The data are valid only during the call.
struct COPYDATASTRUCT
{
    uintptr_t dwData = 0;
    uint32_t cbData = 0;
    const void* lpData = nullptr;
};
