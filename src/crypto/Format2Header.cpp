/*
 * Turns the second format's header from bytes into fields and back, at fixed offsets with
 * little-endian numbers. Parse goes from mark to version to checksum to limits, each step guarding
 * what the next one reads, and Store writes the same layout.
 */
#include <cstring>

#include <sodium.h>

#include "crypto/ContainerCauses.h"
#include "crypto/Format2.h"
#include "util/LittleEndian.h"

bool IsFormat2Header(const uint8_t* Head, std::size_t Size)
{
    return ExamineMark(Head, Size, Format2::Tag) == fcNone;
}

bool Format2ParamsAllowed(const TFormat2Params& Params)
{
    // Both ends of each range are allowed. Derive asks this too before it stretches, so a header
    // cannot demand unbounded memory or time.
    return Params.OpsLimit >= Format2::OpsLimitMin && Params.OpsLimit <= Format2::OpsLimitMax &&
           Params.MemLimit >= Format2::MemLimitMin && Params.MemLimit <= Format2::MemLimitMax;
}

namespace {

void Checksum(const uint8_t* Bytes, uint8_t* Out)
{
    // Covers the bytes before ChecksumOffset. It takes no key, so a match shows undamaged bytes,
    // not a right password.
    crypto_generichash(Out, Format2::ChecksumSize, Bytes, Format2::ChecksumOffset, nullptr, 0);
}

} // namespace

TFileCause TFormat2Header::Parse(const uint8_t* Bytes, std::size_t Size, TFormat2Header& Header)
{
    using namespace Format2;
    if (const TFileCause Cause = ExamineMark(Bytes, Size, Tag); Cause != fcNone)
        return Cause;
    if (Size < VersionOffset + 1)
        return fcTooShort;
    // A later version may lay out its header otherwise: nothing past this byte is read.
    if (Bytes[VersionOffset] != Version)
        return Bytes[VersionOffset] > Version ? fcUnsupportedVersion : fcUnknownVersion;
    if (Size < HeaderSize)
        return fcTooShort;
    uint8_t Expected[ChecksumSize];
    Checksum(Bytes, Expected);
    if (sodium_memcmp(Expected, Bytes + ChecksumOffset, ChecksumSize) != 0)
        return fcHeaderDamaged;
    Header.Params.OpsLimit = LoadLittleEndian<uint32_t>(Bytes + OpsLimitOffset);
    Header.Params.MemLimit = LoadLittleEndian<uint64_t>(Bytes + MemLimitOffset);
    Header.PlainSize = LoadLittleEndian<uint64_t>(Bytes + PlainSizeOffset);
    // On this refusal Header already holds the new numbers but not the salt or the other arrays,
    // so it is usable only after fcNone.
    if (!Format2ParamsAllowed(Header.Params) || Header.PlainSize > PlainSizeMax)
        return fcParamsOutOfRange;
    std::memcpy(Header.Salt.data(), Bytes + SaltOffset, SaltSize);
    std::memcpy(Header.FileRandom.data(), Bytes + FileRandomOffset, FileRandomSize);
    std::memcpy(Header.StreamHeader.data(), Bytes + StreamHeaderOffset, StreamHeaderSize);
    std::memcpy(Header.KeyCheck.data(), Bytes + KeyCheckOffset, KeyCheckSize);
    return fcNone;
}

void TFormat2Header::Store(uint8_t* Bytes) const
{
    using namespace Format2;
    std::memcpy(Bytes, Magic, sizeof Magic);
    std::memcpy(Bytes + TagOffset, Tag, sizeof Tag);
    Bytes[VersionOffset] = Version;
    StoreLittleEndian(Bytes + OpsLimitOffset, Params.OpsLimit);
    StoreLittleEndian(Bytes + MemLimitOffset, Params.MemLimit);
    StoreLittleEndian(Bytes + PlainSizeOffset, PlainSize);
    std::memcpy(Bytes + SaltOffset, Salt.data(), SaltSize);
    std::memcpy(Bytes + FileRandomOffset, FileRandom.data(), FileRandomSize);
    std::memcpy(Bytes + StreamHeaderOffset, StreamHeader.data(), StreamHeaderSize);
    // Reads back what was just stored in Bytes, so it must follow every field before
    // ChecksumOffset. The key check lies outside it and can change without a new checksum.
    Checksum(Bytes, Bytes + ChecksumOffset);
    std::memcpy(Bytes + KeyCheckOffset, KeyCheck.data(), KeyCheckSize);
}
