#pragma once

#include "util/String.h"

// True when the password holds nothing but blanks and control characters; such a password cannot
// be confirmed in the desktop prompt either.
bool PasswordIsBlank(const String& Password);
