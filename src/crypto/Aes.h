#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "crypto/ProgressProc.h"

class TStream;

// AES-128 (FIPS-197) on single 16-byte blocks. Keys and blocks are the standard's byte strings.
// Inside, a block is four little-endian column words: byte 4c is the low byte of word c.
using TAesKey128 = std::array<uint8_t, 16>;
using TAesBlock = std::array<uint8_t, 16>;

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

// Whether the stream loops may use the processor's AES instructions (true by default; they do so only
// where the processor has them). Off forces the table cipher.
void AesAllowHardware(bool Allow);
bool AesHardwareAllowed();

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
