#pragma once

#include <cstddef>
#include <string>

// Overwrites memory that held a password or decrypted text before it is given back, in a way the
// compiler may not drop as a store to memory that is about to be freed.
void SecureWipe(void* Data, std::size_t Size);

// Overwrites Size bytes of the stack below the caller's frame, where the functions it called left their
// locals: keys in spilled registers, blocks of plain text.
void WipeStackBelow(std::size_t Size);

// Wipes the whole of a secret's characters and empties it.
template <typename TChar> void WipeSecret(std::basic_string<TChar>& Secret)
{
    SecureWipe(Secret.data(), Secret.size() * sizeof(TChar));
    Secret.clear();
}
