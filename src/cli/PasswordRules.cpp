/*
 * Tests a password for content by comparing its code units with the space.
 */
#include "cli/PasswordRules.h"

#include <algorithm>

bool PasswordIsBlank(const String& Password)
{
    // all_of holds for an empty range, so an empty password counts as blank; a no-break space
    // (U+00A0) does not.
    return std::all_of(Password.begin(), Password.end(), [](char16_t Char) { return Char <= u' '; });
}
