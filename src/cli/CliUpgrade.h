#pragma once

#include "cli/CliArguments.h"
#include "cli/CliReport.h"
#include "cli/PasswordPrompt.h"
#include "util/String.h"

// Turns each original-format container of Arguments.Files into a second-format one in place, read with
// Password; with --new-password the new containers take a password asked for here. A container whose
// password the original format cannot prove is refused (--unverified upgrades it after its text was
// checked); every failure leaves the old file as it was, byte for byte. Returns the exit status.
int RunUpgrade(const TCliArguments& Arguments, const String& Password, TPasswordSource& Source,
               const TCliOutput& Output);
