// The body is read in large pieces and decrypted in place with the block functions that the stream
// transform uses, so that the command line runs near the speed of the cipher; the per-block progress and
// Escape test of the transform are left to the caller, once a piece.
#include "crypto/Format1Reader.h"

#include <algorithm>

#include "crypto/ContainerCauses.h"
#include "crypto/ContainerFormat.h"
#include "crypto/ContainerKey.h"
#include "crypto/PasswordProof.h"
#include "platform/files/FileStream.h"
#include "platform/files/FileSystem.h"
#include "platform/memory/SecureWipe.h"
#include "util/AnsiCodePage.h"

TFormat1Reader::TFormat1Reader() = default;

TFormat1Reader::~TFormat1Reader() = default;

TFileIdentity TFormat1Reader::Identity() const
{
    return FSource ? FSource->Identity() : TFileIdentity();
}

void TFormat1Reader::Decrypt(uint8_t* Data, int64_t Bytes) const
{
    FCipher.Transform(Data, Data, static_cast<size_t>(Bytes / Format1::BlockSize));
    TAesCipher::WipeTraces();
}

TFileStatus TFormat1Reader::Status() const
{
    return FSource ? FSource->Status() : TFileStatus();
}

TFileCause TFormat1Reader::Open(const String& Path, const TReaderKey& Key, TFileReport& Report,
                                const TReadPolicy& Policy)
{
    const String& Password = Key.Password;
    Report = TFileReport();
    FSource.reset();
    FFailCause = fcNone;
    const std::filesystem::path Container = PathFromString(Path);
    if (RefuseSource(GetFileStatus(Container), Report))
        return Report.Cause;
    try {
        FSource = std::make_unique<TFileStream>(Container, fmOpenRead);
        int64_t Stated = 0;
        const TFileCause HeaderCause = ExamineHeader(*FSource, Stated);
        if (HeaderCause == fcNone || HeaderCause == fcNegativeSize)
            Report.Format = 1;
        if (HeaderCause != fcNone)
            return Report.Cause = HeaderCause;
        if (const TFileCause Refused = Format1ReadingRefusal(Password, Policy); Refused != fcNone)
            return Report.Cause = Refused;
        const int64_t BodyInFile = FSource->GetSize() - Format1::HeaderSize;
        // The order of the whole-file decryption: blocks, then an empty text, then a cut body.
        if (BodyInFile % Format1::BlockSize != 0)
            return Report.Cause = fcBodyNotBlocks;
        Report.StatedSize = Stated;
        Report.BodySize = std::min(Stated, BodyInFile);
        if (Stated == 0)
            return Report.Cause = fcEmpty;
        if (Stated > BodyInFile)
            return Report.Cause = fcIncomplete;
        FPlainSize = Stated;
        FBodySize = Format1::BodySize(Stated);
        {
            const TWiped<AnsiString> Narrow(StringToAnsi(Password));
            TWiped<TAesKey128> Key;
            FillContainerKey(Narrow.Value(), Key.Value());
            FCipher.SetDecryptKey(Key.Value());
        }
        FBuffer = TSecretBytes(static_cast<size_t>(PieceSize));
        Rewind();
        // Only a body of exactly the blocks the size needs ends in the fill that was written.
        if (BodyInFile == FBodySize)
            Report.Cause = CheckLastBlock();
        if (Report.Cause == fcNone)
            Report.Proof = Format1Proof(Stated, BodyInFile, Password);
        return Report.Cause;
    } catch (const EFOpenError& Error) {
        FSource.reset();
        OpenFailed(Error, frSource, Report);
        return Report.Cause;
    } catch (const EStreamError&) {
        FSource.reset();
        return Report.Cause = fcIoError;
    }
}

TFileCause TFormat1Reader::CheckLastBlock()
{
    using Format1::BlockSize;
    if (FPlainSize % BlockSize == 0)
        return fcNone;
    uint8_t* Block = FBuffer.Data();
    FSource->SetPosition(Format1::HeaderSize + FBodySize - BlockSize);
    if (FSource->Read(Block, BlockSize) != BlockSize)
        return fcIoError;
    Decrypt(Block, BlockSize);
    const bool Zero = LastBlockFillIsZero(Block, FPlainSize);
    SecureWipe(Block, BlockSize);
    return Zero ? fcNone : fcWrongPassword;
}

void TFormat1Reader::Rewind()
{
    FDone = 0;
    FFailCause = fcNone;
    if (FSource)
        FSource->SetPosition(Format1::HeaderSize);
}

bool TFormat1Reader::Next(std::span<const uint8_t>& Piece)
{
    Piece = {};
    if (!FSource || Failed() || FDone >= FPlainSize)
        return false;
    // Pieces are whole blocks; the done count is a multiple of the piece size until the last.
    const int64_t Wanted = std::min(PieceSize, FBodySize - FDone);
    int64_t Got = 0;
    try {
        FSource->SetPosition(Format1::HeaderSize + FDone);
        Got = FSource->Read(FBuffer.Data(), Wanted);
    } catch (const EStreamError&) {
        Got = -1;
    }
    if (Got != Wanted) {
        FFailCause = fcContainerChanged;
        return false;
    }
    Decrypt(FBuffer.Data(), Wanted);
    const int64_t Plain = std::min(Wanted, FPlainSize - FDone);
    FDone += Wanted;
    Piece = std::span<const uint8_t>(FBuffer.Data(), static_cast<size_t>(Plain));
    if (FProgress)
        FProgress(*FSource);
    return true;
}
