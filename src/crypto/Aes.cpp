// Table-driven AES-128: one 256-word round table per direction, rotated for each column, in plain C++
// that runs on any processor. Where the processor has AES instructions the stream loops take those
// instead (AesHardware.cpp), and the tests hold both to the same answers. Lookups indexed by key and
// text can leak through cache timing to a program on the same machine; that is acceptable for this
// cipher's one use, the original format, whose key is the unstretched password and which claims no
// protection against a determined attacker. The second format uses libsodium's constant-time ciphers.

#include "crypto/Aes.h"

#include <bit>
#include <cstring>

#include "crypto/AesTables.h"
#include "platform/memory/SecureWipe.h"

namespace {

static_assert(std::endian::native == std::endian::little, "column words are read straight from memory");

inline uint32_t LoadWord(const uint8_t* Bytes)
{
    uint32_t Word;
    std::memcpy(&Word, Bytes, 4);
    return Word;
}

inline void StoreWord(uint8_t* Bytes, uint32_t Word)
{
    std::memcpy(Bytes, &Word, 4);
}

inline uint32_t B0(uint32_t V)
{
    return V & 0xFF;
}
inline uint32_t B1(uint32_t V)
{
    return (V >> 8) & 0xFF;
}
inline uint32_t B2(uint32_t V)
{
    return (V >> 16) & 0xFF;
}
inline uint32_t B3(uint32_t V)
{
    return V >> 24;
}

// GF(2^8) doubling of all four bytes at once.
inline uint32_t DoubleBytes(uint32_t V)
{
    const uint32_t High = V & 0x80808080u;
    return ((V & 0x7F7F7F7Fu) << 1) ^ ((High - (High >> 7)) & 0x1B1B1B1Bu);
}

inline uint32_t InvMixColumn(uint32_t X)
{
    const uint32_t F2 = DoubleBytes(X);
    const uint32_t F4 = DoubleBytes(F2);
    const uint32_t F8 = DoubleBytes(F4);
    const uint32_t F9 = X ^ F8;
    return F2 ^ F4 ^ F8 ^ std::rotr(F2 ^ F9, 8) ^ std::rotr(F4 ^ F9, 16) ^ std::rotr(F9, 24);
}

} // namespace

void AesExpandEncryptKey(const TAesKey128& Key, TAesKeySchedule& Schedule)
{
    for (int I = 0; I < 4; ++I)
        Schedule[I] = LoadWord(Key.data() + 4 * I);
    for (int I = 4; I < 44; I += 4) {
        // RotWord is a right rotation on little-endian columns; SubWord byte by byte.
        const uint32_t Rotated = std::rotr(Schedule[I - 1], 8);
        const uint32_t Substituted = AesForwardSBox[B0(Rotated)] | AesForwardSBox[B1(Rotated)] << 8 |
                                     AesForwardSBox[B2(Rotated)] << 16 | AesForwardSBox[B3(Rotated)] << 24;
        Schedule[I] = Substituted ^ AesRoundConstants[I / 4] ^ Schedule[I - 4];
        Schedule[I + 1] = Schedule[I - 3] ^ Schedule[I];
        Schedule[I + 2] = Schedule[I - 2] ^ Schedule[I + 1];
        Schedule[I + 3] = Schedule[I - 1] ^ Schedule[I + 2];
    }
}

void AesExpandDecryptKey(const TAesKey128& Key, TAesKeySchedule& Schedule)
{
    AesExpandEncryptKey(Key, Schedule);
    for (int I = 4; I < 40; ++I)
        Schedule[I] = InvMixColumn(Schedule[I]);
}

// One inner round: SubBytes, ShiftRows, MixColumns and AddRoundKey of all four columns.
#define AES_ENCRYPT_ROUND(R)                                                                                           \
    T0 = T[B0(S0)] ^ std::rotl(T[B1(S1)], 8) ^ std::rotl(T[B2(S2)], 16) ^ std::rotl(T[B3(S3)], 24) ^ Rk[4 * (R)];      \
    T1 = T[B0(S1)] ^ std::rotl(T[B1(S2)], 8) ^ std::rotl(T[B2(S3)], 16) ^ std::rotl(T[B3(S0)], 24) ^ Rk[4 * (R) + 1];  \
    T2 = T[B0(S2)] ^ std::rotl(T[B1(S3)], 8) ^ std::rotl(T[B2(S0)], 16) ^ std::rotl(T[B3(S1)], 24) ^ Rk[4 * (R) + 2];  \
    T3 = T[B0(S3)] ^ std::rotl(T[B1(S0)], 8) ^ std::rotl(T[B2(S1)], 16) ^ std::rotl(T[B3(S2)], 24) ^ Rk[4 * (R) + 3];  \
    S0 = T0;                                                                                                           \
    S1 = T1;                                                                                                           \
    S2 = T2;                                                                                                           \
    S3 = T3

void AesEncryptBlock(const TAesBlock& Input, const TAesKeySchedule& Schedule, TAesBlock& Output)
{
    const TAesTable& T = AesForwardTable;
    const TAesTable& S = AesForwardSBox;
    const uint32_t* Rk = Schedule.data();
    uint32_t S0 = LoadWord(Input.data()) ^ Rk[0];
    uint32_t S1 = LoadWord(Input.data() + 4) ^ Rk[1];
    uint32_t S2 = LoadWord(Input.data() + 8) ^ Rk[2];
    uint32_t S3 = LoadWord(Input.data() + 12) ^ Rk[3];
    uint32_t T0, T1, T2, T3;
    AES_ENCRYPT_ROUND(1);
    AES_ENCRYPT_ROUND(2);
    AES_ENCRYPT_ROUND(3);
    AES_ENCRYPT_ROUND(4);
    AES_ENCRYPT_ROUND(5);
    AES_ENCRYPT_ROUND(6);
    AES_ENCRYPT_ROUND(7);
    AES_ENCRYPT_ROUND(8);
    AES_ENCRYPT_ROUND(9);
    // Round 10 has no MixColumns.
    T0 = S[B0(S0)] ^ S[B1(S1)] << 8 ^ S[B2(S2)] << 16 ^ S[B3(S3)] << 24 ^ Rk[40];
    T1 = S[B0(S1)] ^ S[B1(S2)] << 8 ^ S[B2(S3)] << 16 ^ S[B3(S0)] << 24 ^ Rk[41];
    T2 = S[B0(S2)] ^ S[B1(S3)] << 8 ^ S[B2(S0)] << 16 ^ S[B3(S1)] << 24 ^ Rk[42];
    T3 = S[B0(S3)] ^ S[B1(S0)] << 8 ^ S[B2(S1)] << 16 ^ S[B3(S2)] << 24 ^ Rk[43];
    StoreWord(Output.data(), T0);
    StoreWord(Output.data() + 4, T1);
    StoreWord(Output.data() + 8, T2);
    StoreWord(Output.data() + 12, T3);
}

// One inner round of the equivalent inverse cipher; the column order (c, c+3, c+2, c+1) is InvShiftRows.
#define AES_DECRYPT_ROUND(R)                                                                                           \
    T0 = U[B0(S0)] ^ std::rotl(U[B1(S3)], 8) ^ std::rotl(U[B2(S2)], 16) ^ std::rotl(U[B3(S1)], 24) ^ Dk[4 * (R)];      \
    T1 = U[B0(S1)] ^ std::rotl(U[B1(S0)], 8) ^ std::rotl(U[B2(S3)], 16) ^ std::rotl(U[B3(S2)], 24) ^ Dk[4 * (R) + 1];  \
    T2 = U[B0(S2)] ^ std::rotl(U[B1(S1)], 8) ^ std::rotl(U[B2(S0)], 16) ^ std::rotl(U[B3(S3)], 24) ^ Dk[4 * (R) + 2];  \
    T3 = U[B0(S3)] ^ std::rotl(U[B1(S2)], 8) ^ std::rotl(U[B2(S1)], 16) ^ std::rotl(U[B3(S0)], 24) ^ Dk[4 * (R) + 3];  \
    S0 = T0;                                                                                                           \
    S1 = T1;                                                                                                           \
    S2 = T2;                                                                                                           \
    S3 = T3

void AesDecryptBlock(const TAesBlock& Input, const TAesKeySchedule& Schedule, TAesBlock& Output)
{
    const TAesTable& U = AesInverseTable;
    const TAesTable& S = AesInverseSBox;
    const uint32_t* Dk = Schedule.data();
    uint32_t S0 = LoadWord(Input.data()) ^ Dk[40];
    uint32_t S1 = LoadWord(Input.data() + 4) ^ Dk[41];
    uint32_t S2 = LoadWord(Input.data() + 8) ^ Dk[42];
    uint32_t S3 = LoadWord(Input.data() + 12) ^ Dk[43];
    uint32_t T0, T1, T2, T3;
    AES_DECRYPT_ROUND(9);
    AES_DECRYPT_ROUND(8);
    AES_DECRYPT_ROUND(7);
    AES_DECRYPT_ROUND(6);
    AES_DECRYPT_ROUND(5);
    AES_DECRYPT_ROUND(4);
    AES_DECRYPT_ROUND(3);
    AES_DECRYPT_ROUND(2);
    AES_DECRYPT_ROUND(1);
    T0 = S[B0(S0)] ^ S[B1(S3)] << 8 ^ S[B2(S2)] << 16 ^ S[B3(S1)] << 24 ^ Dk[0];
    T1 = S[B0(S1)] ^ S[B1(S0)] << 8 ^ S[B2(S3)] << 16 ^ S[B3(S2)] << 24 ^ Dk[1];
    T2 = S[B0(S2)] ^ S[B1(S1)] << 8 ^ S[B2(S0)] << 16 ^ S[B3(S3)] << 24 ^ Dk[2];
    T3 = S[B0(S3)] ^ S[B1(S2)] << 8 ^ S[B2(S1)] << 16 ^ S[B3(S0)] << 24 ^ Dk[3];
    StoreWord(Output.data(), T0);
    StoreWord(Output.data() + 4, T1);
    StoreWord(Output.data() + 8, T2);
    StoreWord(Output.data() + 12, T3);
}

namespace {

template <void (*Transform)(const TAesBlock&, const TAesKeySchedule&, TAesBlock&)>
void TransformEachBlock(const uint8_t* Input, const TAesKeySchedule& Schedule, uint8_t* Output, size_t Count)
{
    TAesBlock Block;
    for (size_t Index = 0; Index < Count; ++Index) {
        std::memcpy(Block.data(), Input + AesBlockSize * Index, AesBlockSize);
        Transform(Block, Schedule, Block);
        std::memcpy(Output + AesBlockSize * Index, Block.data(), AesBlockSize);
    }
    SecureWipe(Block.data(), Block.size());
}

} // namespace

void AesEncryptBlocks(const uint8_t* Input, const TAesKeySchedule& Schedule, uint8_t* Output, size_t Count)
{
    TransformEachBlock<AesEncryptBlock>(Input, Schedule, Output, Count);
}

void AesDecryptBlocks(const uint8_t* Input, const TAesKeySchedule& Schedule, uint8_t* Output, size_t Count)
{
    TransformEachBlock<AesDecryptBlock>(Input, Schedule, Output, Count);
}
