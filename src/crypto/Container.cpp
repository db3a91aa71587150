/*
 * Writes and reads a container on open streams: magic, tag, plain size as eight little-endian
 * bytes, then the AES body. Both directions build the key in the same way and turn every exception
 * into a result code. Reading takes the header fields in the order they were written, which leaves
 * Source at the body for the cipher.
 */
#include "crypto/Container.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "crypto/Aes.h"
#include "crypto/ContainerFormat.h"
#include "crypto/ContainerKey.h"
#include "util/LittleEndian.h"
#include "util/SecretBytes.h"
#include "util/Stream.h"

namespace {

using namespace Format1;

static_assert(BlockSize == AesBlockSize, "the body is in the cipher's blocks");

} // namespace

void FillContainerKey(const AnsiString& Password, TAesKey128& Key)
{
    // Password bytes beyond the key's 16 do not count, and a shorter password is filled up with
    // zeros: 5 bytes are copied and 11 set to zero. Both directions must keep this rule, or
    // existing containers no longer open.
    const std::size_t Taken = std::min(Password.size(), Key.size());
    std::memcpy(Key.data(), Password.data(), Taken);
    std::memset(Key.data() + Taken, 0, Key.size() - Taken);
}

int64_t EncryptToContainer(TStream& Source, const AnsiString& Password, TStream& Dest, const TProgressProc& Progress)
{
    try {
        const int64_t PlainSize = Source.GetSize();
        // Refused before anything is written: such a container could never be decrypted.
        if (PlainSize > BodyLimit)
            return vykErrException;
        uint8_t SizeBytes[8];
        StoreLittleEndian(SizeBytes, static_cast<uint64_t>(PlainSize));
        Dest.WriteBuffer(Magic, sizeof Magic);
        Dest.WriteBuffer(Tag, sizeof Tag);
        Dest.WriteBuffer(SizeBytes, sizeof SizeBytes);
        TWiped<TAesKey128> Key;
        FillContainerKey(Password, Key.Value());
        // On failure Dest already holds the header and perhaps part of the body, so the caller has
        // to discard it.
        if (!AesEncryptStream(Source, Key.Value(), Dest, PlainSize, Progress))
            return vykErrTransform;
        return PlainSize;
    } catch (...) {
        return vykErrException;
    }
}

int64_t DecryptFromContainer(TStream& Source, const AnsiString& Password, TStream& Dest, const TProgressProc& Progress)
{
    try {
        uint8_t MagicBytes[sizeof Magic];
        Source.ReadBuffer(MagicBytes, sizeof MagicBytes);
        if (std::memcmp(MagicBytes, Magic, sizeof Magic) != 0)
            return vykErrMagic;
        uint8_t TagBytes[sizeof Tag];
        Source.ReadBuffer(TagBytes, sizeof TagBytes);
        if (std::memcmp(TagBytes, Tag, sizeof Tag) != 0)
            return vykErrTag;
        uint8_t SizeBytes[8];
        Source.ReadBuffer(SizeBytes, sizeof SizeBytes);
        const auto PlainSize = static_cast<int64_t>(LoadLittleEndian<uint64_t>(SizeBytes));
        TWiped<TAesKey128> Key;
        FillContainerKey(Password, Key.Value());
        // An empty body has nothing to decrypt; a count of 0 would mean the whole file, header included.
        const int64_t BodyLength = Source.GetSize() - Source.GetPosition();
        // Tested after the header, so a file with a wrong magic or tag reports that first,
        // whatever its length.
        if (BodyLength > BodyLimit)
            return vykErrException;
        if (BodyLength > 0 && !AesDecryptStream(Source, Key.Value(), Dest, BodyLength, Progress))
            return vykErrTransform;
        // The size is returned as the header states it, not checked against the body: 100 stated
        // over a 96-byte body returns 100 with 96 bytes in Dest. The caller compares the two and
        // cuts the fill.
        return PlainSize;
    } catch (...) {
        return vykErrException;
    }
}
