#pragma once

#include "cli/CliArguments.h"
#include "cli/CliReport.h"
#include "util/String.h"

// Reports and returns true when standard output is the container that decrypt would read.
bool RefuseOutputOntoContainer(const TCliArguments& Arguments, const TCliOutput& Output);

// Writes the text of the container Arguments.Files[0] to Output.Out (with --raw its bytes), in either
// format; a container in the original format is named as such on Output.Err. Returns the exit status.
int RunDecrypt(const TCliArguments& Arguments, const String& Password, const TCliOutput& Output);
