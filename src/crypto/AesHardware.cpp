/*
 * Runs AES-128 on the x86 AES instructions, over the same schedules as the table cipher, and
 * decides whether they may be used. AesHardwareAllowed() joins a process-wide switch with a
 * processor test made once; the transforms do not test again, so the answer has to be known before
 * one is called. The multi-block transforms share one template, which fixes the direction at
 * compile time and takes groups of eight before single blocks. Builds for other processors get the
 * same functions, which report no hardware and hand their work to the table cipher.
 */
#include "crypto/Aes.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Says only that the compiler can build the intrinsics; the processor it runs on is still tested
// in AesHardwareAvailable().
#define KELBRAXO_AES_NI 1
#endif

namespace {

// Relaxed order is enough, since no other data is published through this flag.
std::atomic<bool> HardwareAllowed{true};

} // namespace

void AesAllowHardware(bool Allow)
{
    // A TAesCipher that already holds a key keeps the function it chose; the new setting counts
    // from its next key.
    HardwareAllowed.store(Allow, std::memory_order_relaxed);
}

bool AesHardwareAllowed()
{
    return HardwareAllowed.load(std::memory_order_relaxed) && AesHardwareAvailable();
}

#ifdef KELBRAXO_AES_NI

bool AesHardwareAvailable()
{
    // Tested on the first call and kept; the language makes this initialisation safe between
    // threads.
    static const bool Available = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse2");
    return Available;
}

// The schedules' column words lie in memory as the round keys' bytes, and the decryption form is
// exactly what AESDEC expects, so both load unchanged.
__attribute__((target("aes,sse2"))) void AesHardwareEncryptBlock(const TAesBlock& Input,
                                                                 const TAesKeySchedule& Schedule, TAesBlock& Output)
{
    // Keys + r covers schedule words 4r..4r+3. The array promises only the alignment of uint32_t,
    // hence the unaligned loads.
    const auto* Keys = reinterpret_cast<const __m128i*>(Schedule.data());
    __m128i State =
        _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Input.data())), _mm_loadu_si128(Keys));
    State = _mm_aesenc_si128(State, _mm_loadu_si128(Keys + 1));
    State = _mm_aesenc_si128(State, _mm_loadu_si128(Keys + 2));
    State = _mm_aesenc_si128(State, _mm_loadu_si128(Keys + 3));
    State = _mm_aesenc_si128(State, _mm_loadu_si128(Keys + 4));
    State = _mm_aesenc_si128(State, _mm_loadu_si128(Keys + 5));
    State = _mm_aesenc_si128(State, _mm_loadu_si128(Keys + 6));
    State = _mm_aesenc_si128(State, _mm_loadu_si128(Keys + 7));
    State = _mm_aesenc_si128(State, _mm_loadu_si128(Keys + 8));
    State = _mm_aesenc_si128(State, _mm_loadu_si128(Keys + 9));
    State = _mm_aesenclast_si128(State, _mm_loadu_si128(Keys + 10));
    // Input was read whole before this store, which is why Output may be the same memory.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Output.data()), State);
}

__attribute__((target("aes,sse2"))) void AesHardwareDecryptBlock(const TAesBlock& Input,
                                                                 const TAesKeySchedule& Schedule, TAesBlock& Output)
{
    const auto* Keys = reinterpret_cast<const __m128i*>(Schedule.data());
    // The schedule is in forward order, so decryption walks it backwards, from words 40..43 down
    // to 0..3.
    __m128i State =
        _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Input.data())), _mm_loadu_si128(Keys + 10));
    State = _mm_aesdec_si128(State, _mm_loadu_si128(Keys + 9));
    State = _mm_aesdec_si128(State, _mm_loadu_si128(Keys + 8));
    State = _mm_aesdec_si128(State, _mm_loadu_si128(Keys + 7));
    State = _mm_aesdec_si128(State, _mm_loadu_si128(Keys + 6));
    State = _mm_aesdec_si128(State, _mm_loadu_si128(Keys + 5));
    State = _mm_aesdec_si128(State, _mm_loadu_si128(Keys + 4));
    State = _mm_aesdec_si128(State, _mm_loadu_si128(Keys + 3));
    State = _mm_aesdec_si128(State, _mm_loadu_si128(Keys + 2));
    State = _mm_aesdec_si128(State, _mm_loadu_si128(Keys + 1));
    // Round key 0 did not go through InvMixColumns, matching this last instruction, which leaves
    // that step out.
    State = _mm_aesdeclast_si128(State, _mm_loadu_si128(Keys));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Output.data()), State);
}

namespace {

// Eight blocks in flight hide the latency of the AES instructions, which a single block waits out
// round after round.
constexpr size_t Lanes = 8;

template <bool Encrypt> __attribute__((target("aes,sse2"))) inline __m128i Middle(__m128i State, __m128i Key)
{
    if constexpr (Encrypt)
        return _mm_aesenc_si128(State, Key);
    else
        return _mm_aesdec_si128(State, Key);
}

template <bool Encrypt> __attribute__((target("aes,sse2"))) inline __m128i Last(__m128i State, __m128i Key)
{
    if constexpr (Encrypt)
        return _mm_aesenclast_si128(State, Key);
    else
        return _mm_aesdeclast_si128(State, Key);
}

// With Count 20, two groups of eight bring Index to 16 and the single-block loop does the last
// four.
template <bool Encrypt>
__attribute__((target("aes,sse2"))) inline void TransformBlocks(const uint8_t* Input, const TAesKeySchedule& Schedule,
                                                                uint8_t* Output, size_t Count)
{
    const auto* Keys = reinterpret_cast<const __m128i*>(Schedule.data());
    // Round keys in order of use, so the loops below serve both directions: when decrypting,
    // Round[0] is round key 10.
    __m128i Round[11];
    for (int R = 0; R < 11; ++R)
        Round[R] = _mm_loadu_si128(Keys + (Encrypt ? R : 10 - R));
    size_t Index = 0;
    for (; Index + Lanes <= Count; Index += Lanes) {
        // All eight blocks are loaded before any is stored, so working in place is fine. An Output
        // one block past Input would overwrite the ninth block before the next group reads it.
        __m128i State[Lanes];
#pragma GCC unroll 8
        for (size_t L = 0; L < Lanes; ++L)
            State[L] = _mm_xor_si128(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(Input + AesBlockSize * (Index + L))), Round[0]);
#pragma GCC unroll 9
        // Rounds outside, lanes inside: the eight instructions of a round do not depend on each
        // other, while those of one block must wait for the round before.
        for (int R = 1; R < 10; ++R) {
#pragma GCC unroll 8
            for (size_t L = 0; L < Lanes; ++L)
                State[L] = Middle<Encrypt>(State[L], Round[R]);
        }
#pragma GCC unroll 8
        for (size_t L = 0; L < Lanes; ++L)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Output + AesBlockSize * (Index + L)),
                             Last<Encrypt>(State[L], Round[10]));
    }
    // At most seven blocks are left here.
    for (; Index < Count; ++Index) {
        __m128i State =
            _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Input + AesBlockSize * Index)), Round[0]);
        for (int R = 1; R < 10; ++R)
            State = Middle<Encrypt>(State, Round[R]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Output + AesBlockSize * Index), Last<Encrypt>(State, Round[10]));
    }
}

} // namespace

// The target attribute is repeated here because a function without it could not inline the
// template.
__attribute__((target("aes,sse2"))) void AesHardwareEncryptBlocks(const uint8_t* Input, const TAesKeySchedule& Schedule,
                                                                  uint8_t* Output, size_t Count)
{
    TransformBlocks<true>(Input, Schedule, Output, Count);
}

__attribute__((target("aes,sse2"))) void AesHardwareDecryptBlocks(const uint8_t* Input, const TAesKeySchedule& Schedule,
                                                                  uint8_t* Output, size_t Count)
{
    TransformBlocks<false>(Input, Schedule, Output, Count);
}

#else

// Keeps AesHardwareAllowed() false whatever the switch says.
bool AesHardwareAvailable()
{
    return false;
}

void AesHardwareEncryptBlock(const TAesBlock& Input, const TAesKeySchedule& Schedule, TAesBlock& Output)
{
    AesEncryptBlock(Input, Schedule, Output);
}

void AesHardwareDecryptBlock(const TAesBlock& Input, const TAesKeySchedule& Schedule, TAesBlock& Output)
{
    AesDecryptBlock(Input, Schedule, Output);
}

// TAesCipher takes this function's address in its choice, so it must exist here even though it is
// not chosen.
void AesHardwareEncryptBlocks(const uint8_t* Input, const TAesKeySchedule& Schedule, uint8_t* Output, size_t Count)
{
    AesEncryptBlocks(Input, Schedule, Output, Count);
}

void AesHardwareDecryptBlocks(const uint8_t* Input, const TAesKeySchedule& Schedule, uint8_t* Output, size_t Count)
{
    AesDecryptBlocks(Input, Schedule, Output, Count);
}

#endif
