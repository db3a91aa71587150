#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "crypto/Format2.h"
#include "util/SecretBytes.h"
#include "util/String.h"

// False when libsodium cannot start (no source of randomness); every operation then fails.
[[nodiscard]] bool Format2Ready();

// The password as the second format takes it: UTF-8 in Unicode normal form C, so that the same
// password typed on another keyboard or system gives the same key. None when the normal form cannot be
// made (the Unicode library failed).
std::optional<std::string> Format2PasswordBytes(const String& Password);

// The password of one run and the keys stretched from it. Argon2id runs once per salt and parameters:
// every file this run writes shares one salt (each with its own keys, see DeriveFileKeys), and reading
// several files of one run derives once. Not for use from two threads at once.
class TFormat2Keys
{
public:
    explicit TFormat2Keys(const String& Password, const TFormat2Params& WriteParams = {});
    ~TFormat2Keys();
    TFormat2Keys(const TFormat2Keys&) = delete;
    TFormat2Keys& operator=(const TFormat2Keys&) = delete;

    const TFormat2Params& WriteParams() const { return FWriteParams; }
    // False when the password could not be brought into its normal form; no key is made then.
    bool Usable() const { return FUsable; }
    // The run's salt (drawn on first use) and its password key. Null when the derivation failed
    // (memory); the key stays owned here.
    const uint8_t* ForWriting(TFormat2Salt& Salt);
    // The password key for a file written under Salt and Params, which must be allowed; null on failure.
    const uint8_t* ForReading(const TFormat2Salt& Salt, const TFormat2Params& Params);
    // How many times Argon2id ran.
    int Derivations() const { return FDerivations; }
    // True when these keys were made from Password, so that a caller may keep them for its next file.
    bool IsFor(const String& Password) const;

    // Runs a stretching to its end; by default in place. A window passes one that keeps it answering.
    using TStretchRunner = std::function<void(const std::function<void()>& Stretch)>;
    void SetStretchRunner(TStretchRunner Runner) { FRunStretch = std::move(Runner); }

private:
    struct TEntry
    {
        TEntry(const TFormat2Salt& ASalt, const TFormat2Params& AParams) : Salt(ASalt), Params(AParams) {}
        TFormat2Salt Salt;
        TFormat2Params Params;
        TWiped<TFormat2Key> Key;
    };
    const uint8_t* Derive(const TFormat2Salt& Salt, const TFormat2Params& Params);

    std::string FPassword;
    bool FUsable = false;
    TFormat2Params FWriteParams;
    std::list<TEntry> FEntries;
    bool FHaveWriteSalt = false;
    TFormat2Salt FWriteSalt{};
    int FDerivations = 0;
    TStretchRunner FRunStretch;
};

// The keys of one file, from the password key and the file's random value: a keyed BLAKE2b-256 gives the
// file key, and crypto_kdf derives from it the stream key (subkey 1) and the header check key (subkey 2).
struct TFormat2FileKeys
{
    TFormat2Key Stream{};
    TFormat2Key Check{};
    TFormat2FileKeys(const uint8_t* PasswordKey, const uint8_t* FileRandom);
    ~TFormat2FileKeys();
    TFormat2FileKeys(const TFormat2FileKeys&) = delete;
    TFormat2FileKeys& operator=(const TFormat2FileKeys&) = delete;
};

// The header's key check: BLAKE2b-128 of its first KeyCheckOffset bytes, keyed with the check key.
void Format2KeyCheck(const uint8_t* Header, const TFormat2FileKeys& Keys, uint8_t* Out);
