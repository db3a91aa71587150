#pragma once

// The second container format: the whole password stretched with Argon2id, the text authenticated in
// 64 KiB chunks with XChaCha20-Poly1305 (libsodium's secret stream), the header authenticated with it.
// Byte layout (crypto/ContainerFormat.h), key derivation and the meaning of each failure:
// docs/container-format.md.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "crypto/ContainerFormat.h"
#include "crypto/FileReport.h"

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

    // fcNone, fcTooShort, fcBadMagic, fcBadTag, fcUnsupportedVersion, fcUnknownVersion, fcHeaderDamaged or
    // fcParamsOutOfRange.
    static TFileCause Parse(const uint8_t* Bytes, std::size_t Size, TFormat2Header& Header);
    // The whole header, checksum included, key check as stored in KeyCheck.
    void Store(uint8_t* Bytes) const;
};

// Whether Params lie within the limits that every reader accepts.
bool Format2ParamsAllowed(const TFormat2Params& Params);
