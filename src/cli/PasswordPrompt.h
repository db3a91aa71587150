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

// What a password is asked for, which decides how it is asked and what it may hold.
enum TPasswordUse {
    puRead,         // to read containers: asked once, any characters (the reader decides)
    puWriteFormat1, // to write original containers: asked twice, only characters of Windows-1252
    puWriteFormat2, // to write second-format containers: asked twice, any characters
    puNewPassword,  // the new password of an upgrade: as puWriteFormat2, with prompts that say "new"
};

// Takes the password from the next line of standard input, or asks on the terminal without echo
// (twice for writing, refused when the two differ). Standard input that is a terminal is read without
// echo too.
TPasswordOutcome ObtainPassword(bool FromStandardInput, TPasswordUse Use);
