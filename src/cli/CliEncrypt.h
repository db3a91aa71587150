#pragma once

#include "cli/CliArguments.h"
#include "cli/CliReport.h"
#include "util/String.h"

// Encrypts each text of Arguments.Files into its container beside it, in the format asked for, and
// deletes the text when asked and safe. Returns the exit status; every failure was reported on Output.Err.
int RunEncrypt(const TCliArguments& Arguments, const String& Password, const TCliOutput& Output);
