#pragma once

#include "crypto/Aes.h"
#include "util/String.h"

// The container key: the password's first 16 bytes in the ANSI code page, zero-filled. No hashing,
// so that existing containers keep opening. Filled into the caller's wiped key, so that no copy is left
// behind.
void FillContainerKey(const AnsiString& Password, TAesKey128& Key);
