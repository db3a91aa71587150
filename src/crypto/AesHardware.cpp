#include "crypto/Aes.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KELBRAXO_AES_NI 1
#endif

namespace {

std::atomic<bool> HardwareAllowed{true};

} // namespace

void AesAllowHardware(bool Allow)
{
    HardwareAllowed.store(Allow, std::memory_order_relaxed);
}

bool AesHardwareAllowed()
{
    return HardwareAllowed.load(std::memory_order_relaxed) && AesHardwareAvailable();
}

#ifdef KELBRAXO_AES_NI

bool AesHardwareAvailable()
{
    static const bool Available = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse2");
    return Available;
}

// The schedules' column words lie in memory as the round keys' bytes, and the decryption form is
// exactly what AESDEC expects, so both load unchanged.
__attribute__((target("aes,sse2"))) void AesHardwareEncryptBlock(const TAesBlock& Input,
                                                                 const TAesKeySchedule& Schedule, TAesBlock& Output)
{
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
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Output.data()), State);
}

__attribute__((target("aes,sse2"))) void AesHardwareDecryptBlock(const TAesBlock& Input,
                                                                 const TAesKeySchedule& Schedule, TAesBlock& Output)
{
    const auto* Keys = reinterpret_cast<const __m128i*>(Schedule.data());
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
    State = _mm_aesdeclast_si128(State, _mm_loadu_si128(Keys));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Output.data()), State);
}

#else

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

#endif
