#pragma once

#include "cli/CliCommands.h"

// The command line's work on the second container format.

// Decrypts the second-format container Arguments.Files[0], writing each chunk to Output.Out only after
// it has been verified (as text, or with --raw as the bytes). Any damage ends with a message on
// Output.Err that says so, and a non-zero status.
int RunDecrypt2(const TCliArguments& Arguments, const String& Password, const TCliOutput& Output);

// Turns each original-format container of Arguments.Files into a second-format one in place: decrypted
// in memory only, the new container written unnamed and put in the old one's place only when complete
// and on disk. Every failure leaves the old file as it was, byte for byte.
int RunUpgrade(const TCliArguments& Arguments, const String& Password, const TCliOutput& Output);
