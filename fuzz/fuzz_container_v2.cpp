// Reads arbitrary bytes as a second-format container, in memory, with a fixed password. Inputs that ask
// for a costly derivation are cut down to the cheapest, so that the fuzzer spends its time on parsing;
// inputs of even length get their checksum and key check made right, so that the body's length, chunk
// and tag handling are reached as well.
#include <cstddef>
#include <cstdint>
#include <string>

#include <sodium.h>

#include "crypto/Format2.h"
#include "crypto/Format2Keys.h"
#include "crypto/Format2Stream.h"
#include "platform/files/MemoryStream.h"
#include "util/LittleEndian.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    std::string Bytes(reinterpret_cast<const char*>(Data), Size);
    // Parameters within the limits but above the cheapest become the cheapest; the checksum then fails,
    // which the reader must take as calmly as any other.
    if (Bytes.size() >= Format2::MemLimitOffset + 8) {
        const auto Memory = LoadLittleEndian<uint64_t>(Bytes.data() + Format2::MemLimitOffset);
        if (Memory > Format2::MemLimitMin && Memory <= Format2::MemLimitMax)
            StoreLittleEndian(Bytes.data() + Format2::MemLimitOffset, Format2::MemLimitMin);
        if (LoadLittleEndian<uint32_t>(Bytes.data() + Format2::OpsLimitOffset) > 1)
            StoreLittleEndian(Bytes.data() + Format2::OpsLimitOffset, uint32_t{1});
    }
    TFormat2Keys Keys(u"fuzzing");
    if (Bytes.size() >= Format2::HeaderSize && Bytes.size() % 2 == 0) {
        auto* Header = reinterpret_cast<uint8_t*>(Bytes.data());
        crypto_generichash(Header + Format2::ChecksumOffset, Format2::ChecksumSize, Header, Format2::ChecksumOffset,
                           nullptr, 0);
        TFormat2Header Parsed;
        if (TFormat2Header::Parse(Header, Bytes.size(), Parsed) == fcNone) {
            if (const uint8_t* PasswordKey = Keys.ForReading(Parsed.Salt, Parsed.Params)) {
                const TFormat2FileKeys FileKeys(PasswordKey, Parsed.FileRandom.data());
                Format2KeyCheck(Header, FileKeys, Header + Format2::KeyCheckOffset);
            }
        }
    }
    TMemoryStream Source;
    if (!Bytes.empty())
        Source.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    Source.SetPosition(0);
    uint64_t Released = 0;
    int64_t PlainSize = 0;
    DecryptFromContainer2(
        Source, Keys,
        [&](const uint8_t*, size_t Count) {
            Released += Count;
            return true;
        },
        [](TStream& Read) { return Read.GetPosition() <= Read.GetSize(); }, PlainSize);
    // Nothing beyond the stated size is ever released.
    if (Released > static_cast<uint64_t>(PlainSize))
        __builtin_trap();
    return 0;
}
