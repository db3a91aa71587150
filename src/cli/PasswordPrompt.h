#pragma once

#include <string>

#include "util/String.h"

enum TPasswordStatus { psOk, psRefused, psInterrupted };

struct TPasswordOutcome
{
    TPasswordStatus Status = psRefused;
    String Password;   // when psOk
    std::string Error; // when psRefused: why, in words
};

// Takes the password from the first line of standard input, or asks on the terminal without echo
// (twice when ForEncryption, refused when the two differ). Standard input that is a terminal is read
// without echo too. For encryption a password that the key's code page cannot hold is refused, unless
// AnyCharacter (the second format takes the whole password); for decryption it is accepted.
TPasswordOutcome ObtainPassword(bool FromStandardInput, bool ForEncryption, bool AnyCharacter = false);
