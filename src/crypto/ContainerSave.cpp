#include "crypto/ContainerSave.h"

#include <new>
#include <optional>

#include "crypto/Container.h"
#include "crypto/ContainerCauses.h"
#include "crypto/ContainerFormat.h"
#include "crypto/ContainerWrite.h"
#include "crypto/Format2Stream.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileStream.h"
#include "platform/files/FileSystem.h"
#include "util/AnsiCodePage.h"
#include "util/SecretBytes.h"
#include "util/Stream.h"

namespace {

// The original format's key holds only Windows-1252: a substitute '?' in it would make the container far
// easier to open than its password says.
bool KeyTakesPassword(const TWriteKey& Key)
{
    return Key.Format == 2 || (Key.Password != nullptr && PasswordFitsAnsiCodePage(*Key.Password));
}

// Why the original format's block transform gave Result for Source.
TFileCause Format1WriteCause(int64_t Result, TStream& Source)
{
    if (Result > 0)
        return fcNone;
    // The original format holds no empty text: its container would not decrypt.
    if (Result == 0)
        return fcEmpty;
    if (Result == vykErrTransform)
        return fcAborted;
    return Source.GetSize() > Format1::BodyLimit ? fcTooLarge : fcIoError;
}

// The one place where a key's format picks its writer: each writes Source from its position into Dest.
TContainerWriter FormatWriter(const TWriteKey& Key)
{
    if (Key.Format == 2)
        return [Keys = Key.Keys2](TStream& Source, TStream& Dest, const TProgressProc& Progress, int64_t& PlainSize) {
            return Keys == nullptr ? fcIoError : EncryptToContainer2(Source, *Keys, Dest, Progress, PlainSize);
        };
    return [Key](TStream& Source, TStream& Dest, const TProgressProc& Progress, int64_t& PlainSize) {
        if (!KeyTakesPassword(Key))
            return fcPasswordNotInCodePage;
        const TWiped<AnsiString> Narrow(StringToAnsi(*Key.Password));
        const int64_t Result = EncryptToContainer(Source, Narrow.Value(), Dest, Progress);
        PlainSize = Result > 0 ? Result : 0;
        return Format1WriteCause(Result, Source);
    };
}

// What stands at the name may be replaced: nothing, or a container, also where a link leads. The old one
// stays open, and so locked against every other writer, until the new one has its name.
bool OpenOldContainer(const std::filesystem::path& Target, std::optional<TFileStream>& Old, TFileReport& Report)
{
    const TFileStatus Found = GetFileStatus(Target);
    const bool IsLink = GetFileStatus(Target, false).Kind == fkLink;
    if (Found.Kind == fkMissing && !IsLink)
        return true;
    if (Found.Kind != fkRegular) {
        Refuse(Report, IsLink ? fcTargetLink : fcNotRegular, vykErrException, frTarget);
        Report.FoundKind = Found.Kind;
        return false;
    }
    Old.emplace(Target, fmOpenRead);
    if (!StartsAsContainer(*Old)) {
        Refuse(Report, IsLink ? fcTargetLink : fcTargetNotContainer, vykErrException, frTarget);
        Report.FoundKind = fkRegular;
        return false;
    }
    return true;
}

} // namespace

int64_t WriteFailureResult(TFileCause Cause)
{
    switch (Cause) {
    case fcEmpty:
        return 0;
    case fcAborted:
    case fcSourceShrank: // the text came short of a whole block
        return vykErrTransform;
    default:
        return vykErrException;
    }
}

int64_t EncryptFileToContainer(const String& SourcePath, const String& TargetPath, const TWriteKey& Key,
                               const TProgressProc& Progress, TFileReport& Report)
{
    // Told before anything at the container name is looked at, as long as there is a text to tell it for.
    if (!KeyTakesPassword(Key)) {
        Report = TFileReport();
        if (GetFileStatus(PathFromString(SourcePath)).Kind == fkRegular)
            return Refuse(Report, fcPasswordNotInCodePage, vykErrException);
    }
    const int64_t Result = EncryptFileWith(SourcePath, TargetPath, FormatWriter(Key), Progress, Report);
    Report.Format = Key.Format;
    return Result;
}

int64_t SaveToContainer(const String& TargetPath, TStream& Plain, const TWriteKey& Key, const TProgressProc& Progress,
                        TFileReport& Report)
{
    Report = TFileReport();
    Report.Role = frTarget;
    Report.Format = Key.Format;
    const std::filesystem::path Target = PathFromString(TargetPath);
    try {
        std::optional<TFileStream> Old;
        if (!OpenOldContainer(Target, Old, Report))
            return vykErrException;
        TAtomicFileWriter Writer(Target);
        Plain.SetPosition(0);
        int64_t PlainSize = 0;
        const TFileCause Cause = FormatWriter(Key)(Plain, Writer.Stream(), Progress, PlainSize);
        if (Writer.Stream().Failed())
            return Refuse(Report, WriteFailureCause(Writer.Stream().FailError()), vykErrException, frTarget);
        if (Cause != fcNone)
            return Refuse(Report, Cause, WriteFailureResult(Cause), frSource);
        if (!Writer.Commit())
            return Refuse(Report, WriteFailureCause(Writer.ErrorCode()), vykErrException, frTarget);
        Report.Cause = fcNone;
        return PlainSize;
    } catch (const EFOpenError& Error) {
        return OpenFailed(Error, frTarget, Report);
    } catch (const std::bad_alloc&) {
        return Refuse(Report, fcNoMemory, vykErrException, frTarget);
    } catch (...) {
        return Refuse(Report, fcIoError, vykErrException, frTarget);
    }
}
