/*
 * Writes a plain stream as a header followed by authenticated chunks, and reads such a container
 * back. Both directions carry one libsodium stream state from chunk to chunk, so chunks must be
 * handled strictly in order. Writing completes the header before any text is encrypted, since the
 * first chunk authenticates it. Reading goes through TFormat2Decryptor: Begin checks the header,
 * password and length, then Pull yields one verified chunk per call, and DecryptFromContainer2 is
 * a loop over the two. Exceptions thrown on the way are turned into causes.
 */
#include "crypto/Format2Stream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

#include <sodium.h>

#include "crypto/Format2.h"
#include "crypto/Format2Keys.h"
#include "platform/keystate/KeyState.h"
#include "util/SecretBytes.h"
#include "util/Stream.h"

namespace {

using namespace Format2;

constexpr std::size_t CipherChunkSize = ChunkSize + ChunkOverhead;

uint64_t ChunkCount(uint64_t PlainSize)
{
    // Rounds up: ChunkSize bytes give 1 chunk, ChunkSize + 1 bytes give 2. Zero is set apart
    // because the rounding would give no chunk, and so no final tag to mark the end.
    return PlainSize == 0 ? 1 : (PlainSize + ChunkSize - 1) / ChunkSize;
}

// The secret stream's state holds the key schedule: it goes with the operation.
using TStreamState = TWiped<crypto_secretstream_xchacha20poly1305_state>;

bool ReadFully(TStream& Source, uint8_t* Buffer, std::size_t Count)
{
    std::size_t Got = 0;
    // Read may deliver less than asked, so it is repeated until Count bytes are there. A Count of
    // 0 succeeds without touching Source.
    while (Got < Count) {
        const int64_t Read = Source.Read(Buffer + Got, static_cast<int64_t>(Count - Got));
        if (Read <= 0)
            return false;
        Got += static_cast<std::size_t>(Read);
    }
    return true;
}

bool Stopped(const TKeyStateSource& Keys)
{
    return Keys && Keys(VK_ESCAPE);
}

// Runs Step(Chunk, Size, Last) on each chunk of a text of PlainSize bytes in turn, with progress on
// Source after each and the Escape test between them. fcNone, or the first cause Step or Escape gave.
template <typename TStep>
TFileCause ForEachChunk(uint64_t PlainSize, TStream& Source, const TProgressProc& Progress, const TStep& Step)
{
    const TKeyStateSource& KeyState = CurrentKeyStateSource();
    uint64_t Left = PlainSize;
    for (uint64_t Chunk = 0, Count = ChunkCount(PlainSize); Chunk < Count; ++Chunk) {
        // A text of ChunkSize + 1 bytes gives sizes ChunkSize and 1, the second with Last set; an
        // empty text gives a single step with size 0 and Last set.
        const std::size_t Size = static_cast<std::size_t>(std::min<uint64_t>(Left, ChunkSize));
        const bool Last = Chunk + 1 == Count;
        if (const TFileCause Cause = Step(Chunk, Size, Last); Cause != fcNone)
            return Cause;
        Left -= Size;
        if (Progress)
            Progress(Source);
        // No test after the last chunk: Escape pressed then must not turn finished work into
        // fcAborted.
        if (!Last && Stopped(KeyState))
            return fcAborted;
    }
    return fcNone;
}

// The cause of the exception being handled: a lack of memory, or a failure of the streams.
TFileCause CurrentFailure()
{
    try {
        // Rethrows the exception in flight to sort it by type, so this may only be called from
        // inside a catch block; elsewhere the bare throw ends the program.
        throw;
    } catch (const std::bad_alloc&) {
        return fcNoMemory;
    } catch (...) {
        return fcIoError;
    }
}

} // namespace

uint64_t Format2ContainerSize(uint64_t PlainSize)
{
    // For ChunkSize + 1 plain bytes this is HeaderSize + ChunkSize + 1 + 2 * ChunkOverhead; for
    // none, HeaderSize + ChunkOverhead.
    return HeaderSize + PlainSize + ChunkCount(PlainSize) * ChunkOverhead;
}

TFileCause EncryptToContainer2(TStream& Source, TFormat2Keys& Keys, TStream& Dest, const TProgressProc& Progress,
                               int64_t& PlainSize)
{
    try {
        PlainSize = Source.GetSize();
        // A negative size must be turned away before the cast below, which would make a huge
        // number of it.
        if (PlainSize < 0)
            return fcIoError;
        if (static_cast<uint64_t>(PlainSize) > PlainSizeMax)
            return fcTooLarge;
        if (!Format2ParamsAllowed(Keys.WriteParams()))
            return fcParamsOutOfRange;
        if (!Keys.Usable())
            return fcPasswordUnusable;
        TFormat2Header Header;
        Header.Params = Keys.WriteParams();
        Header.PlainSize = static_cast<uint64_t>(PlainSize);
        // Also fills in Header.Salt, so it has to run before the header is stored.
        const uint8_t* PasswordKey = Keys.ForWriting(Header.Salt);
        if (PasswordKey == nullptr)
            return fcNoMemory;
        // The salt is shared by the files of a run; this fresh value is what gives each file its
        // own keys.
        randombytes_buf(Header.FileRandom.data(), Header.FileRandom.size());
        const TFormat2FileKeys FileKeys(PasswordKey, Header.FileRandom.data());
        TStreamState Stream;
        // Puts the stream's own header into Header.StreamHeader, which must therefore happen
        // before Store.
        crypto_secretstream_xchacha20poly1305_init_push(&Stream.Value(), Header.StreamHeader.data(),
                                                        FileKeys.Stream.data());
        uint8_t HeaderBytes[HeaderSize];
        Header.Store(HeaderBytes);
        // Computed over the stored bytes in front of KeyCheckOffset and written in right behind
        // them, so nothing in that part may change afterwards.
        Format2KeyCheck(HeaderBytes, FileKeys, HeaderBytes + KeyCheckOffset);
        Dest.WriteBuffer(HeaderBytes, HeaderSize);

        TSecretBytes Plain(ChunkSize);
        std::vector<uint8_t> Cipher(CipherChunkSize);
        return ForEachChunk(Header.PlainSize, Source, Progress, [&](uint64_t Chunk, std::size_t Size, bool Last) {
            // The header already states the size, so a source that has become shorter cannot be
            // completed; bytes added beyond that size are not read.
            if (!ReadFully(Source, Plain.Data(), Size))
                return fcSourceChanged;
            // The header is the first chunk's additional data, so that it is authenticated with the text.
            crypto_secretstream_xchacha20poly1305_push(&Stream.Value(), Cipher.data(), nullptr, Plain.Data(), Size,
                                                       Chunk == 0 ? HeaderBytes : nullptr, Chunk == 0 ? HeaderSize : 0,
                                                       Last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                                                            : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
            // Size + ChunkOverhead rather than the whole buffer, since the last chunk may be
            // shorter.
            Dest.WriteBuffer(Cipher.data(), static_cast<int64_t>(Size + ChunkOverhead));
            return fcNone;
        });
    } catch (...) {
        return CurrentFailure();
    }
}

// What a pull keeps between chunks: the header (the first chunk's additional data), the stream's state and
// the buffers of one chunk.
struct TFormat2Decryptor::TPull
{
    uint8_t Header[HeaderSize] = {};
    TStreamState Stream;
    // Reused for each chunk, which is why a span given by Pull lasts only until the next call.
    TSecretBytes Plain{ChunkSize};
    std::vector<uint8_t> Cipher = std::vector<uint8_t>(CipherChunkSize);
    uint64_t Left = 0;
};

TFormat2Decryptor::TFormat2Decryptor() = default;

TFormat2Decryptor::~TFormat2Decryptor() = default;

TFileCause TFormat2Decryptor::Begin(TStream& Source, TFormat2Keys& Keys)
{
    // Stays false until every check has passed, so after a failed Begin, Pull refuses and AtEnd is
    // false.
    FBegun = false;
    FSource = &Source;
    FPlainSize = 0;
    FChunk = 0;
    FCount = 0;
    try {
        if (!FPull)
            FPull = std::make_unique<TPull>();
        uint8_t* HeaderBytes = FPull->Header;
        // The container may start anywhere in Source; its length is measured from here, not from
        // the stream's beginning.
        const int64_t Start = Source.GetPosition();
        const int64_t Got = Source.Read(HeaderBytes, HeaderSize);
        TFormat2Header Header;
        const TFileCause HeaderCause =
            TFormat2Header::Parse(HeaderBytes, static_cast<std::size_t>(std::max<int64_t>(Got, 0)), Header);
        if (HeaderCause != fcNone)
            return HeaderCause;
        // Set before the password is tried, so the caller learns the stated size even on a wrong
        // password. It is not authenticated until the key check passes.
        FPlainSize = Header.PlainSize;

        if (!Keys.Usable())
            return fcPasswordUnusable;
        const uint8_t* PasswordKey = Keys.ForReading(Header.Salt, Header.Params);
        if (PasswordKey == nullptr)
            return fcNoMemory;
        const TFormat2FileKeys FileKeys(PasswordKey, Header.FileRandom.data());
        uint8_t Check[KeyCheckSize];
        Format2KeyCheck(HeaderBytes, FileKeys, Check);
        // The key check lies outside the checksum: damage to it looks like a wrong password.
        if (sodium_memcmp(Check, Header.KeyCheck.data(), KeyCheckSize) != 0)
            return fcKeyCheckFailed;
        // The size is authentic now: a cut or lengthened body is told before a byte is decrypted.
        const uint64_t Have = static_cast<uint64_t>(Source.GetSize() - Start);
        const uint64_t Want = Format2ContainerSize(Header.PlainSize);
        if (Have < Want)
            return fcTruncated;
        if (Have > Want)
            return fcTrailingData;

        if (crypto_secretstream_xchacha20poly1305_init_pull(&FPull->Stream.Value(), Header.StreamHeader.data(),
                                                            FileKeys.Stream.data()) != 0)
            return fcHeaderDamaged;
        FPull->Left = Header.PlainSize;
        FCount = ChunkCount(Header.PlainSize);
        FBegun = true;
        return fcNone;
    } catch (...) {
        return CurrentFailure();
    }
}

TFileCause TFormat2Decryptor::Pull(std::span<const uint8_t>& Chunk)
{
    Chunk = {};
    if (!FBegun || FChunk >= FCount)
        return fcIoError;
    // Lowered while a chunk is in work and raised again only on success. After any failure further
    // pulls give fcIoError until Begin is called anew, and AtEnd cannot become true.
    FBegun = false;
    try {
        TPull& State = *FPull;
        const std::size_t Size = static_cast<std::size_t>(std::min<uint64_t>(State.Left, ChunkSize));
        const bool Last = FChunk + 1 == FCount;
        // Begin found the length right, so coming up short here means that the source changed or
        // could not be read on.
        if (!ReadFully(*FSource, State.Cipher.data(), Size + ChunkOverhead))
            return fcTruncated;
        unsigned char Tag = 0;
        // The additional data must match what the writer passed: the header bytes as read for
        // chunk 0, nothing for later chunks.
        if (crypto_secretstream_xchacha20poly1305_pull(
                &State.Stream.Value(), State.Plain.Data(), nullptr, &Tag, State.Cipher.data(), Size + ChunkOverhead,
                FChunk == 0 ? State.Header : nullptr, FChunk == 0 ? HeaderSize : 0) != 0)
            return fcChunkDamaged;
        const bool Final = Tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
        // A writer holding the key could end early or go on past the final chunk; neither is whole.
        if (Last && !Final)
            return fcTruncated;
        if (!Last && Final)
            return fcTrailingData;
        // Only plain message chunks stand before the last: a push or rekey is no part of the format.
        if (!Last && Tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE)
            return fcChunkDamaged;
        State.Left -= Size;
        ++FChunk;
        FBegun = true;
        // Handed out only after the tag checks; on every failing path the caller's span stays
        // empty.
        Chunk = std::span<const uint8_t>(State.Plain.Data(), Size);
        return fcNone;
    } catch (...) {
        return CurrentFailure();
    }
}

TFileCause DecryptFromContainer2(TStream& Source, TFormat2Keys& Keys, const TPlainSink& Sink,
                                 const TProgressProc& Progress, int64_t& PlainSize)
{
    PlainSize = 0;
    try {
        TFormat2Decryptor Decryptor;
        const TFileCause Began = Decryptor.Begin(Source, Keys);
        // Taken before Began is tested, so that the size is reported for a refused container too;
        // it is 0 if the header did not parse.
        PlainSize = static_cast<int64_t>(Decryptor.PlainSize());
        if (Began != fcNone)
            return Began;
        const TKeyStateSource& KeyState = CurrentKeyStateSource();
        while (!Decryptor.AtEnd()) {
            std::span<const uint8_t> Chunk;
            if (const TFileCause Cause = Decryptor.Pull(Chunk); Cause != fcNone)
                return Cause;
            // An empty text still brings one call, with size 0.
            if (!Sink(Chunk.data(), Chunk.size()))
                return fcIoError;
            if (Progress)
                Progress(Source);
            if (!Decryptor.AtEnd() && Stopped(KeyState))
                return fcAborted;
        }
        return fcNone;
    } catch (...) {
        return CurrentFailure();
    }
}
