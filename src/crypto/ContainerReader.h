#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "crypto/Aes.h"
#include "crypto/FileReport.h"
#include "crypto/PasswordProof.h"
#include "crypto/ProgressProc.h"
#include "util/SecretBytes.h"
#include "util/String.h"

class TFileStream;

// Reads a container piece by piece in memory that does not grow with the file, so that a text of any
// size can be written out as it is decrypted. What can be told without decrypting the whole body is
// checked first: the header, the body's length against the stated size, and the zero fill of the last
// block (read first), which a wrong password breaks. Only then do the pieces follow, each the plain
// bytes of the next stretch of the body with the zero fill cut off.
//
//     TContainerReader Reader;
//     if (Reader.Open(Path, Password, Report) == fcNone)
//         for (std::span<const uint8_t> Piece; Reader.Next(Piece);)
//             Write(Piece);
//     if (Reader.Failed()) ...
//
// The container stays open (and locked against other exclusive users) until the reader ends; every
// buffer that held plain bytes is wiped.
class TContainerReader
{
public:
    TContainerReader();
    ~TContainerReader();
    TContainerReader(const TContainerReader&) = delete;
    TContainerReader& operator=(const TContainerReader&) = delete;

    // Opens the container at Path and runs the checks; fills Report as the whole-file decryption does
    // (cause, role, sizes, format, proof). fcNone: the pieces may follow. fcWrongPassword: the last block
    // did not decrypt to the zero fill (a wrong password, or a damaged last block); the pieces may still
    // be read, the last one as it decrypted. Any other cause: nothing can be read.
    TFileCause Open(const String& Path, const String& Password, TFileReport& Report, const TReadPolicy& Policy = {});

    // The plain size the pieces add up to.
    int64_t PlainSize() const { return FPlainSize; }
    // The open container, to tell whether some other handle names the same file.
    TFileIdentity Identity() const;
    // The open container as it is now.
    TFileStatus Status() const;

    // The next piece, valid until the next call; false at the end and after a failed read.
    [[nodiscard]] bool Next(std::span<const uint8_t>& Piece);
    // True when a read failed or the body came short (the file changed while it was read).
    bool Failed() const { return FFailed; }
    // Back to the first piece, for another pass over the text.
    void Rewind();
    // Called with the container stream after each piece, as the block transform does per block.
    void SetProgress(TProgressProc Progress) { FProgress = std::move(Progress); }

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
    bool FFailed = false;
    TProgressProc FProgress;
};
