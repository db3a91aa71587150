#include "platform/memory/SecureWipe.h"

#include <alloca.h>
#include <string.h>

void SecureWipe(void* Data, std::size_t Size)
{
    if (Data != nullptr && Size > 0)
        ::explicit_bzero(Data, Size);
}

// Not inlined, so that its area starts right below the caller's frame.
__attribute__((noinline)) void WipeStackBelow(std::size_t Size)
{
    void* Area = ::alloca(Size);
    ::explicit_bzero(Area, Size);
    // The area must be live until the wipe is done.
    __asm__ volatile("" : : "r"(Area) : "memory");
}
