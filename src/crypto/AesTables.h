#pragma once

#include <array>
#include <cstdint>

// The cipher's constant tables, derived from the FIPS-197 S-box and GF(2^8) arithmetic.
// Forward round table entry x holds, low byte first, {02}S[x], S[x], S[x], {03}S[x]; the inverse one
// {0e}Si[x], {09}Si[x], {0d}Si[x], {0b}Si[x]; the S-box tables hold the value in the low byte.
using TAesTable = std::array<uint32_t, 256>;

extern const TAesTable AesForwardTable;
extern const TAesTable AesForwardSBox;
extern const TAesTable AesInverseTable;
extern const TAesTable AesInverseSBox;
// Rcon[1..10] in the low byte; entry 0 is unused.
extern const std::array<uint32_t, 11> AesRoundConstants;
