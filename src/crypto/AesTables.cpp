/*
 * Computes the cipher's tables at compile time from arithmetic in GF(2^8), so they are ready
 * before any code runs. Doubling gives multiplication, multiplication gives inversion, inversion
 * gives the S-box, and the S-box gives its inverse and both round tables. Each step is a constant
 * expression that needs the earlier ones already defined, so the order matters.
 */
#include "crypto/AesTables.h"

namespace {

constexpr uint8_t Times2(uint8_t A)
{
    // The cast drops the bit shifted out of the byte and 0x1B makes up for it: 0x80 becomes 0x1B,
    // while 0x40 simply becomes 0x80.
    return static_cast<uint8_t>((A << 1) ^ ((A & 0x80) ? 0x1B : 0));
}

constexpr uint8_t Multiply(uint8_t A, uint8_t B)
{
    uint8_t Product = 0;
    // Adds A times each power of two present in B; for B = 3 that is A ^ Times2(A).
    for (; B != 0; B >>= 1, A = Times2(A)) {
        if (B & 1)
            Product ^= A;
    }
    return Product;
}

constexpr uint8_t Inverse(uint8_t A)
{
    // A^254 is the multiplicative inverse in GF(2^8), and 0 maps to 0; square and multiply.
    uint8_t Result = 1;
    uint8_t Power = A;
    // 254 is binary 11111110, so the powers 2, 4, 8 up to 128 are multiplied in and A itself is
    // skipped.
    for (int Exponent = 254; Exponent != 0; Exponent >>= 1, Power = Multiply(Power, Power)) {
        if (Exponent & 1)
            Result = Multiply(Result, Power);
    }
    return Result;
}

constexpr uint8_t RotateByteLeft(uint8_t A, int N)
{
    return static_cast<uint8_t>((A << N) | (A >> (8 - N)));
}

// FIPS-197 section 5.1.1: inversion followed by the affine transformation.
constexpr std::array<uint8_t, 256> MakeSBox()
{
    std::array<uint8_t, 256> Box{};
    for (int X = 0; X < 256; ++X) {
        const uint8_t B = Inverse(static_cast<uint8_t>(X));
        // X = 0 gives just 0x63; X = 1 gives 0x1F ^ 0x63 = 0x7C.
        Box[X] = B ^ RotateByteLeft(B, 1) ^ RotateByteLeft(B, 2) ^ RotateByteLeft(B, 3) ^ RotateByteLeft(B, 4) ^ 0x63;
    }
    return Box;
}

constexpr std::array<uint8_t, 256> SBox = MakeSBox();

constexpr std::array<uint8_t, 256> MakeInverseSBox()
{
    std::array<uint8_t, 256> Box{};
    // Fills every entry exactly once, since the S-box is a permutation.
    for (int X = 0; X < 256; ++X)
        Box[SBox[X]] = static_cast<uint8_t>(X);
    return Box;
}

constexpr std::array<uint8_t, 256> InverseSBox = MakeInverseSBox();

constexpr uint32_t Pack(uint8_t B0, uint8_t B1, uint8_t B2, uint8_t B3)
{
    // Widened before shifting, because a byte of 0x80 or more shifted by 24 would not fit a signed
    // int.
    return uint32_t(B0) | uint32_t(B1) << 8 | uint32_t(B2) << 16 | uint32_t(B3) << 24;
}

constexpr TAesTable MakeForwardTable()
{
    TAesTable Table{};
    for (int X = 0; X < 256; ++X) {
        const uint8_t S = SBox[X];
        // One MixColumns column; the cipher rotates it by 8, 16 or 24 bits for the other rows.
        Table[X] = Pack(Multiply(S, 2), S, S, Multiply(S, 3));
    }
    return Table;
}

constexpr TAesTable MakeInverseTable()
{
    TAesTable Table{};
    for (int X = 0; X < 256; ++X) {
        const uint8_t S = InverseSBox[X];
        Table[X] = Pack(Multiply(S, 0x0E), Multiply(S, 0x09), Multiply(S, 0x0D), Multiply(S, 0x0B));
    }
    return Table;
}

constexpr TAesTable Widen(const std::array<uint8_t, 256>& Box)
{
    TAesTable Table{};
    for (int X = 0; X < 256; ++X)
        Table[X] = Box[X];
    return Table;
}

constexpr std::array<uint32_t, 11> MakeRoundConstants()
{
    std::array<uint32_t, 11> Constants{};
    uint8_t Value = 1;
    // Doubling runs 1, 2, 4 up to 0x80, then wraps to 0x1B and 0x36 for rounds 9 and 10.
    for (int I = 1; I <= 10; ++I, Value = Times2(Value))
        Constants[I] = Value;
    return Constants;
}

} // namespace

// Constexpr alone would make these private to this unit; the extern declarations in the header
// keep them visible to the cipher.
constexpr TAesTable AesForwardTable = MakeForwardTable();
constexpr TAesTable AesForwardSBox = Widen(SBox);
constexpr TAesTable AesInverseTable = MakeInverseTable();
constexpr TAesTable AesInverseSBox = Widen(InverseSBox);
constexpr std::array<uint32_t, 11> AesRoundConstants = MakeRoundConstants();

static_assert(SBox[0x00] == 0x63 && SBox[0x53] == 0xED && InverseSBox[0x63] == 0x00, "FIPS-197 Figure 7");
static_assert(AesRoundConstants[10] == 0x36);
