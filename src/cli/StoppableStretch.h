#pragma once

#include "cli/CliReport.h"

class TFormat2Keys;

// Lets a stop request end the program during a key stretching, which cannot be cut short and takes
// about a second, or many for a crafted container. The commands stretch before they write anything (a
// container's name, a byte of text), so that nothing is left half-done when the program ends then.
inline constexpr const char* AbortedWhileStretching =
    "aborted while the password was stretched; the file at hand was not touched";

void StretchStoppably(TFormat2Keys& Keys, const TCliOutput& Output);
