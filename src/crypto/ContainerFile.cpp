#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>

#include "crypto/Container.h"
#include "crypto/ContainerCauses.h"
#include "crypto/ContainerFormat.h"
#include "crypto/ContainerSave.h"
#include "crypto/ContainerWrite.h"
#include "crypto/PasswordProof.h"
#include "crypto/PlainReader.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileStream.h"
#include "platform/files/FileSystem.h"
#include "platform/files/MemoryStream.h"
#include "util/AnsiCodePage.h"
#include "util/SecretBytes.h"
#include "util/StringList.h"
#include "util/TextShape.h"

namespace {

void NoteSourceAsRead(const TFileStatus& Read, TFileReport& Report)
{
    Report.SourceIdentity = Read.Identity;
    Report.SourceSize = Read.Size;
    Report.SourceModified = Read.Modified;
}

// Why the writing failed, when the writer's own Cause is not the whole story: the container could not
// be written, or the text was cut short while it was read.
TFileCause EncryptFailureCause(TFileCause Cause, TFileStream& Written, TFileStream& Source, const TFileReport& Report)
{
    if (Written.Failed())
        return WriteFailureCause(Written.FailError());
    // A text cut short cannot be read to its end; one that only grew or was rewritten still could be, so
    // its failure has another cause (Escape, a read error).
    const TFileStatus Now = Source.Status();
    if (SourceChanged(Now, Report) && Now.Size < Report.SourceSize)
        return fcSourceShrank;
    return Cause;
}

// Opens the container that a symbolic link at the container name leads to, held for the whole run; it
// must be the file that was examined, and a container. Fills Report and returns false otherwise.
bool OpenLinkedContainer(const std::optional<std::filesystem::path>& Final, const TFileStatus& TargetFound,
                         std::optional<TFileStream>& Linked, TFileReport& Report)
{
    if (Final)
        Linked.emplace(*Final, fmOpenRead);
    if (!Linked || !(Linked->Identity() == TargetFound.Identity) || !StartsAsContainer(*Linked)) {
        Refuse(Report, fcTargetLink, vykErrException, frTarget);
        Report.FoundKind = Linked ? fkRegular : fkMissing;
        return false;
    }
    return true;
}

int64_t EncryptOpenFiles(const std::filesystem::path& Source, const std::filesystem::path& Target,
                         const TFileStatus& TargetFound, bool TargetIsLink, const TContainerWriter& Write,
                         const TProgressProc& Progress, TFileReport& Report)
{
    TFileRole Stage = frSource;
    try {
        TFileStream SourceStream(Source, fmOpenRead);
        NoteSourceAsRead(SourceStream.Status(), Report);
        if (TargetFound.Kind == fkRegular && TargetFound.Identity == *Report.SourceIdentity)
            return Refuse(Report, fcSameFile, vykErrException, frTarget);
        Stage = frTarget;
        // Where a link leads is resolved once, so that what was checked is what gets replaced.
        const std::optional<std::filesystem::path> Final = TargetIsLink ? FinalPath(Target) : Target;
        // Held for the whole run, so that no other exclusive user has the old container open.
        std::optional<TFileStream> OldTarget;
        if (TargetIsLink && !OpenLinkedContainer(Final, TargetFound, OldTarget, Report))
            return vykErrException;
        if (!TargetIsLink && TargetFound.Kind == fkRegular)
            OldTarget.emplace(Target, fmOpenRead);

        // Nobody may read the container who could not read the text.
        TAtomicFileWriter Writer(*Final, true, SourceStream.Status().Permissions & 0777);
        // A link put in the name's place since it was examined is not followed either.
        if (Writer.TargetPath() != *Final) {
            Refuse(Report, fcTargetLink, vykErrException, frTarget);
            Report.FoundKind = GetFileStatus(Writer.TargetPath()).Kind;
            return vykErrException;
        }
        int64_t PlainSize = 0;
        // Nothing but a whole container takes the target's place; an empty one only where the format holds it.
        if (const TFileCause Cause = Write(SourceStream, Writer.Stream(), Progress, PlainSize); Cause != fcNone) {
            const TFileCause Why = EncryptFailureCause(Cause, Writer.Stream(), SourceStream, Report);
            return Refuse(Report, Why, WriteFailureResult(Why), Writer.Stream().Failed() ? frTarget : frSource);
        }
        if (!Writer.Commit())
            return Refuse(Report, WriteFailureCause(Writer.ErrorCode()), vykErrException, frTarget);
        // The container holds what was read; a text that changed meanwhile is kept by the caller.
        if (SourceChanged(SourceStream.Status(), Report))
            Report.Cause = fcSourceChanged;
        return PlainSize;
    } catch (const EFOpenError& Error) {
        return OpenFailed(Error, Stage, Report);
    } catch (const std::bad_alloc&) {
        return Refuse(Report, fcNoMemory, vykErrException, Stage);
    } catch (...) {
        return Refuse(Report, fcIoError, vykErrException, Stage);
    }
}

// The decrypted bytes: the stream cut to the stated size (never lengthened), from its start.
void CutToPlainSize(TMemoryStream& Plain, int64_t PlainSize)
{
    if (PlainSize < Plain.GetSize())
        Plain.SetSize(PlainSize);
    Plain.SetPosition(0);
}

// The decrypted text loaded into Lines, which take over the stream's memory (and its wiping). Trusted
// as for TakeFromStream.
void LoadPlainText(TMemoryStream& Plain, int64_t PlainSize, TStringList& Lines, size_t Trusted = 0)
{
    CutToPlainSize(Plain, PlainSize);
    TStringList Loaded;
    TakeFromStream(Plain, Loaded, Trusted);
    Lines = std::move(Loaded);
}

// Why a decryption that returned a positive size is not the whole, right text: Escape, a body cut short,
// or a fill that tells a wrong password. Fills the sizes of Report and how far the password is proven.
TFileCause CheckDecryptedBody(const uint8_t* Body, int64_t Decrypted, int64_t BodyInFile, int64_t Stated,
                              const String& Password, TFileReport& Report)
{
    Report.StatedSize = Stated;
    Report.BodySize = std::min(Stated, BodyInFile);
    if (Decrypted < BodyInFile)
        return fcAborted;
    if (Stated > BodyInFile)
        return fcIncomplete;
    if (!FillIsZero(Body, Decrypted, Stated))
        return fcWrongPassword;
    Report.Proof = Format1Proof(Stated, BodyInFile, Password);
    return fcNone;
}

TFileCause DecryptFailureCause(int64_t Result, TFileCause HeaderCause, int64_t BodyInFile)
{
    if (HeaderCause != fcNone)
        return HeaderCause;
    if (Result == 0)
        return fcEmpty;
    if (Result == vykErrTransform)
        return fcBodyNotBlocks;
    return BodyInFile > Format1::BodyLimit ? fcTooLarge : fcIoError;
}

// What becomes of a decryption that passed every check: the plain stream and the plain size.
using TTakePlain = std::function<void(TMemoryStream& Plain, int64_t PlainSize)>;

int64_t DecryptOpenFile(const std::filesystem::path& Container, const String& Password, const TTakePlain& Take,
                        const TProgressProc& Progress, TFileReport& Report, const TLinesOptions& Options)
{
    try {
        TFileStream Source(Container, fmOpenRead);
        int64_t Stated = 0;
        const TFileCause HeaderCause = ExamineHeader(Source, Stated);
        if (HeaderCause == fcNone || HeaderCause == fcNegativeSize) {
            Report.Format = 1;
            if (const TFileCause Refused = Format1ReadingRefusal(Password, Options.Reading); Refused != fcNone)
                return Refuse(Report, Refused, vykErrException);
        }
        const int64_t BodyInFile = Source.GetSize() - Format1::HeaderSize;
        TMemoryStream Plain;
        // Room for the whole body up front, so that growing never holds two copies of the text, and a
        // lack of memory shows before any work. A body beyond the limit is refused later, after the
        // header was checked, so it must not fail here first.
        if (HeaderCause == fcNone && BodyInFile > 0 && BodyInFile <= Format1::BodyLimit)
            Plain.SetCapacity(BodyInFile);
        const TWiped<AnsiString> Narrow(StringToAnsi(Password));
        const int64_t Result = DecryptFromContainer(Source, Narrow.Value(), Plain, Progress);
        if (Result <= 0)
            return Refuse(Report, DecryptFailureCause(Result, HeaderCause, BodyInFile), Result);
        Report.Cause = CheckDecryptedBody(Plain.Memory(), Plain.GetSize(), BodyInFile, Result, Password, Report);
        if (Report.Cause == fcWrongPassword && !Options.DespiteWrongFill)
            return Result;
        if (Report.Cause == fcAborted && Options.DropStopped && Options.DropStopped())
            return Result;
        Take(Plain, Result);
        return Result;
    } catch (const EFOpenError& Error) {
        return OpenFailed(Error, frSource, Report);
    } catch (const std::bad_alloc&) {
        return Refuse(Report, fcNoMemory, vykErrException);
    } catch (...) {
        return Refuse(Report, fcIoError, vykErrException);
    }
}

} // namespace

int64_t EncryptFileToContainer(const String& SourcePath, const String& TargetPath, const String& Password,
                               const TProgressProc& Progress, TFileReport& Report)
{
    return EncryptFileToContainer(SourcePath, TargetPath, TWriteKey{1, &Password, nullptr}, Progress, Report);
}

int64_t EncryptFileWith(const String& SourcePath, const String& TargetPath, const TContainerWriter& Write,
                        const TProgressProc& Progress, TFileReport& Report)
{
    Report = TFileReport();
    const std::filesystem::path Source = PathFromString(SourcePath);
    const std::filesystem::path Target = PathFromString(TargetPath);
    if (const auto Refused = RefuseSource(GetFileStatus(Source), Report))
        return *Refused;
    const TFileStatus TargetFound = GetFileStatus(Target);
    // A link is followed only to a container: it must never replace some other file, here or elsewhere.
    const bool TargetIsLink = GetFileStatus(Target, false).Kind == fkLink;
    if (TargetIsLink && TargetFound.Kind != fkRegular) {
        Refuse(Report, fcTargetLink, vykErrException, frTarget);
        Report.FoundKind = TargetFound.Kind;
        return vykErrException;
    }
    if (TargetFound.ErrorCode != ENOTDIR && RefuseIrregular(TargetFound, frTarget, Report))
        return vykErrException;
    return EncryptOpenFiles(Source, Target, TargetFound, TargetIsLink, Write, Progress, Report);
}

namespace {

// A container read whole through a reader that verifies each piece: the text reaches Take only once
// every piece has, and a partial text is wiped.
int64_t DecryptVerified(TPlainReader& Reader, const String& Path, const String& Password, const TTakePlain& Take,
                        const TProgressProc& Progress, TFileReport& Report, const TLinesOptions& Options)
{
    TMemoryStream Plain;
    const auto Collect = [&](const uint8_t* Data, std::size_t Size) {
        // Room for the whole text up front, so that growing never leaves a copy of it behind in freed memory.
        if (Plain.GetSize() == 0)
            Plain.SetCapacity(Reader.PlainSize());
        Plain.WriteBuffer(Data, static_cast<int64_t>(Size));
        return true;
    };
    const int64_t Result =
        ReadContainerToSink(Reader, Path, {Password, Options.Keys2}, Collect, Progress, Report, Options.Reading);
    if (Result >= 0 && Report.Cause == fcNone)
        Take(Plain, Result);
    return Result;
}

// What both decryptions check before the container is opened, then the decryption that hands the
// plain bytes to Take.
int64_t DecryptContainerFile(const String& Path, const String& Password, const TTakePlain& Take,
                             const TProgressProc& Progress, TFileReport& Report, const TLinesOptions& Options = {})
{
    Report = TFileReport();
    const std::filesystem::path Container = PathFromString(Path);
    if (const auto Refused = RefuseSource(GetFileStatus(Container), Report))
        return *Refused;
    const std::unique_ptr<TPlainReader> Reader = PlainReaderFor(Path);
    // The original format is read whole by its block transform, as it always was.
    if (Reader->Format() == 1)
        return DecryptOpenFile(Container, Password, Take, Progress, Report, Options);
    return DecryptVerified(*Reader, Path, Password, Take, Progress, Report, Options);
}

} // namespace

int64_t DecryptContainerToLines(const String& Path, const String& Password, TStringList& Lines,
                                const TProgressProc& Progress, TFileReport& Report, const TLinesOptions& Options)
{
    const auto Take = [&Lines, &Options, &Report](TMemoryStream& Plain, int64_t PlainSize) {
        CutToPlainSize(Plain, PlainSize);
        if (Options.Shape != nullptr)
            *Options.Shape = ShapeOf(
                std::string_view(reinterpret_cast<const char*>(Plain.Memory()), static_cast<size_t>(Plain.GetSize())));
        // Shown despite its fill, the last block may be damaged: the blocks before it decide the encoding.
        const int64_t Trusted = Report.Cause == fcWrongPassword ? Format1::BytesBeforeLastBlock(PlainSize) : 0;
        LoadPlainText(Plain, PlainSize, Lines, static_cast<size_t>(Trusted));
    };
    return DecryptContainerFile(Path, Password, Take, Progress, Report, Options);
}

int64_t DecryptContainerToBytes(const String& Path, const String& Password, TMemoryStream& Plain,
                                const TProgressProc& Progress, TFileReport& Report)
{
    const auto Take = [&Plain](TMemoryStream& Decrypted, int64_t PlainSize) {
        CutToPlainSize(Decrypted, PlainSize);
        Plain = std::move(Decrypted);
    };
    return DecryptContainerFile(Path, Password, Take, Progress, Report);
}

int64_t EncryptFileToContainer(const String& SourcePath, const String& TargetPath, const String& Password,
                               const TProgressProc& Progress)
{
    TFileReport Report;
    return EncryptFileToContainer(SourcePath, TargetPath, Password, Progress, Report);
}

int64_t DecryptContainerToLines(const String& Path, const String& Password, TStringList& Lines,
                                const TProgressProc& Progress)
{
    TFileReport Report;
    return DecryptContainerToLines(Path, Password, Lines, Progress, Report);
}
