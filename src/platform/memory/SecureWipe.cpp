/*
 * Zeroes memory through explicit_bzero; null or empty input does nothing.
 */
#include "platform/memory/SecureWipe.h"

#include <string.h>

void SecureWipe(void* Data, std::size_t Size)
{
    if (Data != nullptr && Size > 0)
        ::explicit_bzero(Data, Size);
}
