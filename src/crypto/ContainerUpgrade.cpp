// An upgrade replaces the only copy of a text, so it proves before it writes and compares before it
// names: the password by the one proof rule, the new container by reading it back against the old one,
// both passes streaming so that a text of any size costs the same memory.
#include "crypto/ContainerUpgrade.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>

#include "crypto/ContainerCauses.h"
#include "crypto/Format2Keys.h"
#include "crypto/Format2Stream.h"
#include "crypto/PlainReader.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileStream.h"
#include "platform/files/FileSystem.h"
#include "util/Stream.h"

namespace {

// A wrong key gives random bytes, which carry control characters that no text has. Only a text that
// starts with a UTF-16 byte-order mark may hold such bytes.
class TTextLikeness
{
public:
    void Add(std::span<const uint8_t> Bytes)
    {
        if (FSeen == 0 && Bytes.size() >= 2 &&
            ((Bytes[0] == 0xFF && Bytes[1] == 0xFE) || (Bytes[0] == 0xFE && Bytes[1] == 0xFF)))
            FWide = true;
        FSeen += Bytes.size();
        if (!FWide && FText)
            FText = std::none_of(Bytes.begin(), Bytes.end(), [](uint8_t Byte) {
                return Byte < 0x20 && Byte != '\t' && Byte != '\n' && Byte != '\v' && Byte != '\f' && Byte != '\r' &&
                       Byte != 0x1A && Byte != 0x1B;
            });
    }
    bool LooksLikeText() const { return FText; }

private:
    std::size_t FSeen = 0;
    bool FWide = false;
    bool FText = true;
};

// The plain bytes of an open reader as a stream that the second format's writer reads to its end.
class TReaderStream : public TStream
{
public:
    TReaderStream(TPlainReader& Reader, TTextLikeness* Likeness) : FReader(Reader), FLikeness(Likeness) {}

    int64_t Read(void* Buffer, int64_t Count) override
    {
        auto* Out = static_cast<uint8_t*>(Buffer);
        int64_t Done = 0;
        while (Done < Count) {
            if (FPiece.empty() && !FReader.Next(FPiece))
                break;
            const auto Take = static_cast<std::size_t>(std::min<int64_t>(Count - Done, FPiece.size()));
            std::memcpy(Out + Done, FPiece.data(), Take);
            if (FLikeness)
                FLikeness->Add(FPiece.first(Take));
            FPiece = FPiece.subspan(Take);
            Done += static_cast<int64_t>(Take);
        }
        FPosition += Done;
        return Done;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override
    {
        if (SeekTarget(Offset, Origin, FPosition, GetSize()) != FPosition)
            throw EStreamError("the plain text of a container is read once, in order");
        return FPosition;
    }
    int64_t GetSize() override { return FReader.PlainSize(); }
    void SetSize(int64_t) override { throw EStreamError("the plain text of a container is read only"); }

private:
    TPlainReader& FReader;
    TTextLikeness* FLikeness;
    std::span<const uint8_t> FPiece;
    int64_t FPosition = 0;
};

// Compares what the new container decrypts to with the old container's text, piece by piece.
class TReadBack
{
public:
    explicit TReadBack(TPlainReader& Reader) : FReader(Reader) { FReader.Rewind(); }

    bool Take(const uint8_t* Data, std::size_t Size)
    {
        while (Size > 0) {
            if (FPiece.empty() && !FReader.Next(FPiece))
                return FSame = false;
            const std::size_t Part = std::min(Size, FPiece.size());
            if (std::memcmp(Data, FPiece.data(), Part) != 0)
                return FSame = false;
            FPiece = FPiece.subspan(Part);
            Data += Part;
            Size -= Part;
        }
        return true;
    }
    // True when the whole old text was matched and nothing of it is left over.
    bool Same() { return FSame && FPiece.empty() && !FReader.Next(FPiece); }

private:
    TPlainReader& FReader;
    std::span<const uint8_t> FPiece;
    bool FSame = true;
};

bool SameFileAsRead(const TFileStatus& Before, const TFileStatus& Now)
{
    return Now.Kind == fkRegular && Now.Identity == Before.Identity && Now.Size == Before.Size &&
           Now.Modified == Before.Modified;
}

TUpgradeOutcome Fail(TUpgradeReport& Report, TFileCause Cause, TFileRole Role = frSource)
{
    Report.File.Cause = Cause;
    Report.File.Role = Role;
    return uoFailed;
}

// A container that already is in the second format counts as upgraded only when it reads whole.
TUpgradeOutcome VerifyWhole(TPlainReader& Reader, TUpgradeReport& Report)
{
    if (const TFileCause Cause = ReadToSink(Reader, [](const uint8_t*, std::size_t) { return true; }); Cause != fcNone)
        return Fail(Report, Cause);
    return uoAlreadyFormat2;
}

bool ProofSuffices(const TFileReport& Read, const TUpgradeOptions& Options)
{
    return Options.Unverified || (Options.NewPassword ? Read.KeyProven() : Read.PasswordProven());
}

// Writes the new container beside the old one, reads it back, and gives it the name.
TUpgradeOutcome Replace(const std::filesystem::path& Container, TPlainReader& Reader, const TFileStatus& Before,
                        TFormat2Keys& WriteKeys, bool CheckText, const TProgressProc& Progress, TUpgradeReport& Report)
{
    std::optional<TAtomicFileWriter> Writer;
    try {
        Writer.emplace(Container);
    } catch (const EFOpenError& Error) {
        OpenFailed(Error, frTarget, Report.File);
        return uoFailed;
    }
    TFileStream& Written = Writer->Stream();
    TTextLikeness Likeness;
    TReaderStream Plain(Reader, CheckText ? &Likeness : nullptr);
    Reader.SetProgress(Progress);
    int64_t PlainSize = 0;
    const TFileCause Cause = EncryptToContainer2(Plain, WriteKeys, Written, {}, PlainSize);
    Reader.SetProgress({});
    if (Written.Failed())
        return Fail(Report, WriteFailureCause(Written.FailError()), frTarget);
    if (Reader.Failed() || Cause == fcSourceChanged)
        return Fail(Report, fcContainerChanged);
    if (Cause != fcNone)
        return Fail(Report, Cause);
    if (!Likeness.LooksLikeText())
        return Fail(Report, fcNotText);
    if (!Written.Flush())
        return Fail(Report, WriteFailureCause(Written.FailError()), frTarget);

    Written.SetPosition(0);
    TReadBack ReadBack(Reader);
    int64_t ReadSize = 0;
    const TFileCause Back = DecryptFromContainer2(
        Written, WriteKeys, [&](const uint8_t* Data, std::size_t Size) { return ReadBack.Take(Data, Size); }, {},
        ReadSize);
    if (Reader.Failed())
        return Fail(Report, fcContainerChanged);
    if (Back != fcNone || !ReadBack.Same())
        return Fail(Report, Back == fcNoMemory ? fcNoMemory : fcVerifyFailed, frTarget);
    if (!SameFileAsRead(Before, GetFileStatus(Container)))
        return Fail(Report, fcContainerChanged);
    if (!Writer->Commit())
        return Fail(Report, WriteFailureCause(Writer->ErrorCode()), frTarget);
    return uoUpgraded;
}

TUpgradeOutcome UpgradeOpen(const String& Path, const String& Password, TFormat2Keys& ReadKeys, TFormat2Keys& WriteKeys,
                            const TUpgradeOptions& Options, const TProgressProc& Progress, TUpgradeReport& Report)
{
    const std::filesystem::path Container = PathFromString(Path);
    const std::unique_ptr<TPlainReader> Reader = PlainReaderFor(Path);
    if (Reader->Open(Path, {Password, &ReadKeys}, Report.File, Options.Reading) != fcNone)
        return uoFailed;
    if (Reader->Format() == 2)
        return VerifyWhole(*Reader, Report);
    const TFileStatus Before = Reader->Status();
    if (Before.LinkCount > 1) {
        Report.Links = static_cast<int64_t>(Before.LinkCount);
        return Fail(Report, fcHardLinked);
    }
    if (!ProofSuffices(Report.File, Options))
        return Fail(Report, fcUnproven);
    Report.ReadOnly = (Before.Permissions & 0222) == 0;
    // Stretched before anything is written, so that a stop during the stretching leaves nothing behind.
    TFormat2Salt Salt{};
    if (!WriteKeys.Usable())
        return Fail(Report, fcPasswordUnusable);
    if (WriteKeys.ForWriting(Salt) == nullptr)
        return Fail(Report, fcNoMemory);
    return Replace(Container, *Reader, Before, WriteKeys, !Report.File.KeyProven(), Progress, Report);
}

} // namespace

TUpgradeOutcome UpgradeContainer(const String& Path, const String& Password, TFormat2Keys& ReadKeys,
                                 TFormat2Keys& WriteKeys, const TUpgradeOptions& Options, const TProgressProc& Progress,
                                 TUpgradeReport& Report)
{
    Report = TUpgradeReport();
    if (RefuseSource(GetFileStatus(PathFromString(Path)), Report.File))
        return uoFailed;
    try {
        return UpgradeOpen(Path, Password, ReadKeys, WriteKeys, Options, Progress, Report);
    } catch (const EFOpenError& Error) {
        OpenFailed(Error, Report.File.Role, Report.File);
        return uoFailed;
    } catch (const std::bad_alloc&) {
        return Fail(Report, fcNoMemory);
    } catch (...) {
        return Fail(Report, fcIoError);
    }
}
