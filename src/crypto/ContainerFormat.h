#pragma once

// The two container formats byte for byte, and the rule that names a text's container: each written
// here once, for the engine and both front ends. The same in prose and hex: docs/container-format.md.
// All numbers are little-endian.

#include <cstddef>
#include <cstdint>
#include <string>

#include "util/String.h"

// The extension of every container, of either format.
inline constexpr char ContainerExtension[] = ".vyk";

// A text's container: its path with the extension of the last component (from its last dot on)
// replaced by ".vyk", or ".vyk" appended when that component has no dot. "a.txt", "a.TXT" and "a.md"
// give "a.vyk", "/d/.notes" gives "/d/.vyk"; a container's own path gives itself.
String ContainerPathFor(const String& TextPath);
std::string ContainerPathFor(const std::string& TextPath);

// The original format: header, then the text in AES-128 blocks, the last one zero-filled. Fixed:
// stored files and other copies of the program rely on it.
namespace Format1 {
constexpr uint8_t Magic[3] = {'V', 'Y', 'K'};
constexpr uint8_t Tag[4] = {0x54, 0x59, 0x6F, 0x00}; // the 32-bit value 0x006F5954

// Signed, as the file positions they are compared with.
constexpr int64_t TagOffset = 3;
constexpr int64_t PlainSizeOffset = 7; // int64: plain bytes in the body
constexpr int64_t HeaderSize = 15;
// The body is in AES blocks.
constexpr int64_t BlockSize = 16;

// The body of a text of PlainSize bytes: whole blocks, the last one zero-filled.
constexpr int64_t BodySize(int64_t PlainSize)
{
    return (PlainSize + BlockSize - 1) / BlockSize * BlockSize;
}

// The plain bytes before the block that holds the text's end: all that a damaged last block leaves
// intact.
constexpr int64_t BytesBeforeLastBlock(int64_t PlainSize)
{
    return PlainSize <= 0 ? 0 : (PlainSize - 1) / BlockSize * BlockSize;
}

// The largest body that the block transform takes (its count is a signed 32-bit number), in whole
// blocks: 2^31 - 16 bytes. Encryption refuses a text beyond it, whose zero-filled body would be a block
// too long to decrypt, and decryption refuses a body beyond it; the one limit keeps the two in step.
constexpr int64_t BodyLimit = (int64_t{INT32_MAX} / BlockSize) * BlockSize;
} // namespace Format1

// The second format: header, then the text in authenticated chunks (its keys: crypto/Format2.h).
namespace Format2 {
// The same magic at the same place; the tag tells the formats apart.
using Format1::Magic;
using Format1::TagOffset;
// The original reader compares its own tag 54 59 6F 00 and refuses this one.
constexpr uint8_t Tag[4] = {0x54, 0x59, 0x6F, 0x32};
constexpr uint8_t Version = 2;

constexpr std::size_t VersionOffset = 7;
constexpr std::size_t OpsLimitOffset = 8;      // uint32: Argon2id passes
constexpr std::size_t MemLimitOffset = 12;     // uint64: Argon2id memory in bytes
constexpr std::size_t PlainSizeOffset = 20;    // uint64: plain bytes in the body
constexpr std::size_t SaltOffset = 28;         // 16 bytes: Argon2id salt, one per run that wrote the file
constexpr std::size_t FileRandomOffset = 44;   // 32 bytes: the file's own random value for its keys
constexpr std::size_t StreamHeaderOffset = 76; // 24 bytes: secret stream header
constexpr std::size_t ChecksumOffset = 100;    // 16 bytes: BLAKE2b-128 of bytes 0..99 (damage, not attack)
constexpr std::size_t KeyCheckOffset = 116;    // 16 bytes: BLAKE2b-128 keyed with the check key, of bytes 0..115
constexpr std::size_t HeaderSize = 132;

constexpr std::size_t SaltSize = 16;
constexpr std::size_t FileRandomSize = 32;
constexpr std::size_t StreamHeaderSize = 24;
constexpr std::size_t ChecksumSize = 16;
constexpr std::size_t KeyCheckSize = 16;
constexpr std::size_t KeySize = 32;

constexpr std::size_t ChunkSize = 64 * 1024; // plain bytes per chunk; only the last one is shorter
constexpr std::size_t ChunkOverhead = 17;    // the stream's tag byte and Poly1305 tag

// Limits a reader checks before it derives anything, so that a crafted file cannot exhaust memory or time.
constexpr uint32_t OpsLimitMin = 1;
constexpr uint32_t OpsLimitMax = 16;
constexpr uint64_t MemLimitMin = 8 * 1024;
constexpr uint64_t MemLimitMax = uint64_t{1} << 30;
constexpr uint64_t PlainSizeMax = uint64_t{1} << 50;
} // namespace Format2

// What a reader looks at to take a format: the magic and the tag after it.
constexpr std::size_t ContainerMarkSize = Format1::TagOffset + sizeof Format1::Tag;
static_assert(sizeof Format2::Tag == sizeof Format1::Tag && Format2::VersionOffset == ContainerMarkSize);

// The format that a file's first Size bytes announce by their mark: 1, 2, or 0 for neither. The one
// place where a reader tells the formats apart.
int ContainerFormatOf(const uint8_t* Head, std::size_t Size);
