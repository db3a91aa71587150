#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "crypto/Aes.h"
#include "crypto/PlainReader.h"
#include "util/SecretBytes.h"

class TFileStream;

// The original format's reader. What can be told without decrypting the whole body is checked first:
// the header, the body's length against the stated size, and the zero fill of the last block (read
// first), which a wrong password breaks. Only then do the pieces follow, each the plain bytes of the
// next stretch of the body with the zero fill cut off. The key is the password alone.
class TFormat1Reader final : public TPlainReader
{
public:
    TFormat1Reader();
    ~TFormat1Reader() override;
    TFormat1Reader(const TFormat1Reader&) = delete;
    TFormat1Reader& operator=(const TFormat1Reader&) = delete;

    TFileCause Open(const String& Path, const TReaderKey& Key, TFileReport& Report,
                    const TReadPolicy& Policy = {}) override;
    int Format() const override { return 1; }
    bool Verifies() const override { return false; }
    int64_t PlainSize() const override { return FPlainSize; }
    TFileIdentity Identity() const override;
    TFileStatus Status() const override;
    [[nodiscard]] bool Next(std::span<const uint8_t>& Piece) override;
    void Rewind() override;

    // Bytes in one piece: large enough that a system call is rare, small enough to stay in cache.
    static constexpr int64_t PieceSize = 256 * 1024;

private:
    void Decrypt(uint8_t* Data, int64_t Bytes) const;
    TFileCause CheckLastBlock();

    std::unique_ptr<TFileStream> FSource;
    TAesCipher FCipher;
    TSecretBytes FBuffer;
    int64_t FPlainSize = 0;
    int64_t FBodySize = 0;
    int64_t FDone = 0; // plain bytes handed out so far
};
