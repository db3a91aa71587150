#pragma once

#include <cstdint>

#include "crypto/Aes.h"
#include "util/String.h"

// The container key: the password's first 16 bytes in the ANSI code page, zero-filled. No hashing,
// so that existing containers keep opening.
TAesKey128 ContainerKey(const AnsiString& Password);

// Magic, tag and plain size.
constexpr int64_t ContainerHeaderSize = 15;

// The largest body that the block transform takes (its count is a signed 32-bit number), in whole
// blocks: 2^31 - 16 bytes. Encryption refuses a text beyond it, whose zero-filled body would be a block
// too long to decrypt, and decryption refuses a body beyond it; the one limit keeps the two in step.
constexpr int64_t ContainerBodyLimit = (int64_t{INT32_MAX} / 16) * 16;
