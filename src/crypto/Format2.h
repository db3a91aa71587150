#pragma once

// The second container format: the whole password stretched with Argon2id, the text authenticated in
// 64 KiB chunks with XChaCha20-Poly1305 (libsodium's secret stream), the header authenticated with it.
// Byte layout, key derivation and the meaning of each failure: docs/container-format.md.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "crypto/FileReport.h"

// Header layout (all numbers little-endian).
namespace Format2 {
constexpr uint8_t Magic[3] = {'V', 'Y', 'K'};
// The original reader compares its own tag 54 59 6F 00 and refuses this one.
constexpr uint8_t Tag[4] = {0x54, 0x59, 0x6F, 0x32};
constexpr uint8_t Version = 2;

constexpr std::size_t TagOffset = 3;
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

// The cost of stretching the password; stored in each file, so that it may rise later.
struct TFormat2Params
{
    uint32_t OpsLimit = 3;
    uint64_t MemLimit = uint64_t{256} << 20; // libsodium's moderate level: about half a second
    bool operator==(const TFormat2Params&) const = default;
};

using TFormat2Key = std::array<uint8_t, Format2::KeySize>;
using TFormat2Salt = std::array<uint8_t, Format2::SaltSize>;

// True when Head (the file's first bytes, at least 7) carries the second format's magic and tag.
bool IsFormat2Header(const uint8_t* Head, std::size_t Size);

// The parsed header. Parse checks, in order: length, magic, tag, version, checksum, limits.
struct TFormat2Header
{
    TFormat2Params Params;
    uint64_t PlainSize = 0;
    TFormat2Salt Salt{};
    std::array<uint8_t, Format2::FileRandomSize> FileRandom{};
    std::array<uint8_t, Format2::StreamHeaderSize> StreamHeader{};
    std::array<uint8_t, Format2::KeyCheckSize> KeyCheck{};

    // fcNone, fcTooShort, fcBadMagic, fcBadTag, fcUnsupportedVersion, fcHeaderDamaged or fcParamsOutOfRange.
    static TFileCause Parse(const uint8_t* Bytes, std::size_t Size, TFormat2Header& Header);
    // The whole header, checksum included, key check as stored in KeyCheck.
    void Store(uint8_t* Bytes) const;
};

// Whether Params lie within the limits that every reader accepts.
bool Format2ParamsAllowed(const TFormat2Params& Params);
