#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "crypto/Format2Keys.h"
#include "crypto/Format2Stream.h"
#include "crypto/PlainReader.h"

class TFileStream;

// The second format's reader. Open checks the header, the password (by the key check, after the
// stretching) and the body's length; each piece is then one chunk, handed out only once it was
// authenticated. Rewinding reads again from the header.
class TFormat2Reader final : public TPlainReader
{
public:
    TFormat2Reader();
    ~TFormat2Reader() override;
    TFormat2Reader(const TFormat2Reader&) = delete;
    TFormat2Reader& operator=(const TFormat2Reader&) = delete;

    TFileCause Open(const String& Path, const TReaderKey& Key, TFileReport& Report,
                    const TReadPolicy& Policy = {}) override;
    int Format() const override { return 2; }
    bool Verifies() const override { return true; }
    int64_t PlainSize() const override { return FPlainSize; }
    TFileIdentity Identity() const override;
    TFileStatus Status() const override;
    [[nodiscard]] bool Next(std::span<const uint8_t>& Piece) override;
    void Rewind() override;

private:
    TFileCause Begin();

    std::unique_ptr<TFileStream> FSource;
    std::optional<TFormat2Keys> FOwnKeys; // when the caller brought none
    TFormat2Keys* FKeys = nullptr;
    TFormat2Decryptor FDecryptor;
    int64_t FPlainSize = 0;
    bool FReady = false; // opened, and every check before the first chunk passed
};
