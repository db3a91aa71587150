#pragma once

#include <string>

// Overwrites a secret's characters before its memory is given back; the volatile access keeps the
// compiler from dropping stores to memory that is about to be freed.
template <typename TChar> void WipeSecret(std::basic_string<TChar>& Secret)
{
    volatile TChar* Chars = Secret.data();
    for (std::size_t Index = 0; Index < Secret.size(); ++Index)
        Chars[Index] = TChar();
    Secret.clear();
}
