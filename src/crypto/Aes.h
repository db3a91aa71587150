#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "crypto/ProgressProc.h"

class TStream;

// AES-128 (FIPS-197) on single 16-byte blocks. Keys and blocks are the standard's byte strings.
// Inside, a block is four little-endian column words: byte 4c is the low byte of word c.
inline constexpr std::size_t AesBlockSize = 16;
using TAesKey128 = std::array<uint8_t, AesBlockSize>;
using TAesBlock = std::array<uint8_t, AesBlockSize>;

// Eleven round keys of four column words, round key r in words 4r..4r+3, first key byte in the low
// byte. Encryption form: the key expansion as it is. Decryption form: the equivalent inverse cipher's
// keys, where round keys 1..9 went through InvMixColumns; still in forward order.
using TAesKeySchedule = std::array<uint32_t, 44>;

void AesExpandEncryptKey(const TAesKey128& Key, TAesKeySchedule& Schedule);
void AesExpandDecryptKey(const TAesKey128& Key, TAesKeySchedule& Schedule);

// Output may be the same memory as Input. The schedule must be of the matching form.
// These never fail, allocate or touch anything but their arguments and the constant tables.
void AesEncryptBlock(const TAesBlock& Input, const TAesKeySchedule& Schedule, TAesBlock& Output);
void AesDecryptBlock(const TAesBlock& Input, const TAesKeySchedule& Schedule, TAesBlock& Output);

// The processor's AES instructions, with the same schedules and results as the table cipher.
// Call only when AesHardwareAvailable() is true.
bool AesHardwareAvailable();
void AesHardwareEncryptBlock(const TAesBlock& Input, const TAesKeySchedule& Schedule, TAesBlock& Output);
void AesHardwareDecryptBlock(const TAesBlock& Input, const TAesKeySchedule& Schedule, TAesBlock& Output);

// Count consecutive blocks from Input to Output, which is the same memory or does not overlap it. The
// hardware form keeps several blocks in flight at once; call it only when AesHardwareAvailable().
void AesEncryptBlocks(const uint8_t* Input, const TAesKeySchedule& Schedule, uint8_t* Output, size_t Count);
void AesDecryptBlocks(const uint8_t* Input, const TAesKeySchedule& Schedule, uint8_t* Output, size_t Count);
void AesHardwareEncryptBlocks(const uint8_t* Input, const TAesKeySchedule& Schedule, uint8_t* Output, size_t Count);
void AesHardwareDecryptBlocks(const uint8_t* Input, const TAesKeySchedule& Schedule, uint8_t* Output, size_t Count);

// Whether the cipher may use the processor's AES instructions (true by default; they do so only
// where the processor has them). Off forces the table cipher.
void AesAllowHardware(bool Allow);
bool AesHardwareAllowed();

// The cipher of one key in one direction, for all the engine's paths. It owns its schedule, and takes the
// processor's AES instructions where they are there and allowed, the table cipher otherwise; the choice
// is made here only, when the key is set. When it goes, or takes another key, it wipes the schedule; when
// it goes it also wipes the stack below its owner's frame, where the transforms' locals (round keys in
// spilled registers, blocks) were left.
class TAesCipher
{
public:
    TAesCipher() = default;
    ~TAesCipher();
    TAesCipher(const TAesCipher&) = delete;
    TAesCipher& operator=(const TAesCipher&) = delete;

    void SetEncryptKey(const TAesKey128& Key);
    void SetDecryptKey(const TAesKey128& Key);
    // Count blocks from Input to Output, which is the same memory or does not overlap it, in the
    // direction of the key; nothing without a key.
    void Transform(const uint8_t* Input, uint8_t* Output, std::size_t Count) const
    {
        if (FTransform != nullptr)
            FTransform(Input, FSchedule, Output, Count);
    }
    // For a cipher that lives on between transforms: wipes what they left on the stack below the caller.
    static void WipeTraces();

private:
    using TBlocksFunction = void (*)(const uint8_t*, const TAesKeySchedule&, uint8_t*, std::size_t);
    void Forget();

    TAesKeySchedule FSchedule{};
    TBlocksFunction FTransform = nullptr;
};

// Raised by the stream loops for a count or remaining length outside the signed 32-bit range.
class ERangeError : public std::range_error
{
public:
    using std::range_error::range_error;
};

// Electronic codebook over Count bytes of Source from its position, into Dest. Count 0 means the
// whole of Source from its start. Encryption fills a last short block with zeros; decryption takes
// whole blocks only. After each full block Progress (when assigned) sees Source, then Escape is
// tested: it stops encryption with false and decryption with true. A short read or write gives false.
bool AesEncryptStream(TStream& Source, const TAesKey128& Key, TStream& Dest, int64_t Count,
                      const TProgressProc& Progress);
bool AesDecryptStream(TStream& Source, const TAesKey128& Key, TStream& Dest, int64_t Count,
                      const TProgressProc& Progress);
