// Argon2id stretches the password once per run; the keyed BLAKE2b that gives each file its own keys
// costs microseconds, so a batch of many small texts pays for one stretching only. Each file's random
// value (32 bytes) makes its keys independent of every other file's even under the shared salt.
#include "crypto/Format2Keys.h"

#include <cstring>
#include <mutex>
#include <optional>

#include <sodium.h>
#include <unicode/unorm2.h>

#include "platform/memory/SecureWipe.h"
#include "util/SecretBytes.h"
#include "util/Unicode.h"

namespace {

constexpr char KdfContext[crypto_kdf_CONTEXTBYTES + 1] = "VYK2file";
constexpr uint64_t StreamSubkey = 1;
constexpr uint64_t CheckSubkey = 2;
// More than crypto_pwhash keeps on the stack (its initial hash and one 1 KiB block, with room to spare).
constexpr std::size_t StretchStackBytes = 16 * 1024;

// The format's sizes are fixed in stored files; a library with other sizes must fail the build,
// not overrun the buffers.
static_assert(crypto_pwhash_SALTBYTES == Format2::SaltSize);
static_assert(crypto_secretstream_xchacha20poly1305_HEADERBYTES == Format2::StreamHeaderSize);
static_assert(crypto_secretstream_xchacha20poly1305_KEYBYTES == Format2::KeySize);
static_assert(crypto_secretstream_xchacha20poly1305_ABYTES == Format2::ChunkOverhead);

} // namespace

// sodium_init returns 1 when already initialized, which counts as ready. The static runs it once,
// and a failure is remembered.
bool Format2Ready()
{
    static const bool Ready = sodium_init() >= 0;
    return Ready;
}

std::optional<std::string> Format2PasswordBytes(const String& Password)
{
    UErrorCode Status = U_ZERO_ERROR;
    const UNormalizer2* Nfc = unorm2_getNFCInstance(&Status);
    if (U_FAILURE(Status) || Password.size() > INT32_MAX / 4)
        return std::nullopt;
    const auto Length = static_cast<int32_t>(Password.size());
    // NFC can grow a text at most threefold.
    String Normal(Password.size() * 3 + 1, u'\0');
    const int32_t Written =
        unorm2_normalize(Nfc, Password.data(), Length, Normal.data(), static_cast<int32_t>(Normal.size()), &Status);
    std::optional<std::string> Bytes;
    if (U_SUCCESS(Status))
        Bytes = StringToUtf8(std::u16string_view(Normal.data(), static_cast<std::size_t>(Written)));
    SecureWipe(Normal.data(), Normal.size() * sizeof(char16_t));
    return Bytes;
}

TFormat2Keys::TFormat2Keys(const String& Password, const TFormat2Params& WriteParams) : FWriteParams(WriteParams)
{
    // Without its normal form the same password typed elsewhere could give another key: refused instead.
    std::optional<std::string> Bytes = Format2PasswordBytes(Password);
    FUsable = Bytes.has_value();
    if (Bytes) {
        FPassword.swap(*Bytes);
        WipeSecret(*Bytes);
    }
}

TFormat2Keys::~TFormat2Keys()
{
    WipeSecret(FPassword);
}

const uint8_t* TFormat2Keys::Derive(const TFormat2Salt& Salt, const TFormat2Params& Params)
{
    for (TEntry& Entry : FEntries)
        if (Entry.Salt == Salt && Entry.Params == Params)
            return Entry.Key.Value().data();
    if (!FUsable || !Format2Ready() || !Format2ParamsAllowed(Params))
        return nullptr;
    // Made in place: a list never moves its entries, so no copy of a key is left behind unwiped.
    TEntry& Entry = FEntries.emplace_back(Salt, Params);
    ++FDerivations;
    int Result = -1;
    const auto Stretch = [&] {
        Result = crypto_pwhash(Entry.Key.Value().data(), Entry.Key.Value().size(), FPassword.data(), FPassword.size(),
                               Salt.data(), Params.OpsLimit, static_cast<std::size_t>(Params.MemLimit),
                               crypto_pwhash_ALG_ARGON2ID13);
        // Argon2 leaves its first block, made from the password, on this thread's stack.
        WipeStackBelow(StretchStackBytes);
    };
    if (FRunStretch)
        FRunStretch(Stretch);
    else
        Stretch();
    if (Result != 0) {
        FEntries.pop_back();
        return nullptr;
    }
    return Entry.Key.Value().data();
}

bool TFormat2Keys::IsFor(const String& Password) const
{
    std::optional<std::string> Bytes = Format2PasswordBytes(Password);
    if (!Bytes || !FUsable)
        return false;
    const bool Same =
        Bytes->size() == FPassword.size() && sodium_memcmp(Bytes->data(), FPassword.data(), Bytes->size()) == 0;
    WipeSecret(*Bytes);
    return Same;
}

const uint8_t* TFormat2Keys::ForWriting(TFormat2Salt& Salt)
{
    if (!Format2Ready())
        return nullptr;
    // One salt for all files this object writes: a batch of 1000 texts finds its key in Derive
    // after the first.
    if (!FHaveWriteSalt) {
        randombytes_buf(FWriteSalt.data(), FWriteSalt.size());
        FHaveWriteSalt = true;
    }
    Salt = FWriteSalt;
    return Derive(FWriteSalt, FWriteParams);
}

const uint8_t* TFormat2Keys::ForReading(const TFormat2Salt& Salt, const TFormat2Params& Params)
{
    return Derive(Salt, Params);
}

TFormat2FileKeys::TFormat2FileKeys(const uint8_t* PasswordKey, const uint8_t* FileRandom)
{
    TWiped<TFormat2Key> FileKey{};
    crypto_generichash(FileKey.Value().data(), FileKey.Value().size(), FileRandom, Format2::FileRandomSize, PasswordKey,
                       Format2::KeySize);
    crypto_kdf_derive_from_key(Stream.data(), Stream.size(), StreamSubkey, KdfContext, FileKey.Value().data());
    crypto_kdf_derive_from_key(Check.data(), Check.size(), CheckSubkey, KdfContext, FileKey.Value().data());
}

TFormat2FileKeys::~TFormat2FileKeys()
{
    SecureWipe(Stream.data(), Stream.size());
    SecureWipe(Check.data(), Check.size());
}

// Header must already hold bytes 0..115, checksum included; the key check itself lies just after
// them.
void Format2KeyCheck(const uint8_t* Header, const TFormat2FileKeys& Keys, uint8_t* Out)
{
    crypto_generichash(Out, Format2::KeyCheckSize, Header, Format2::KeyCheckOffset, Keys.Check.data(),
                       Keys.Check.size());
}
