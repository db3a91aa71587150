#include "crypto/ContainerSave.h"

#include <new>
#include <optional>

#include "crypto/Container.h"
#include "crypto/ContainerCauses.h"
#include "crypto/ContainerFormat.h"
#include "crypto/Format2Stream.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileStream.h"
#include "platform/files/FileSystem.h"
#include "util/AnsiCodePage.h"
#include "util/SecretBytes.h"
#include "util/Stream.h"

namespace {

// The container format's own writer, from Plain's start.
TFileCause WriteFormat(TStream& Plain, const TSaveKey& Key, TStream& Dest, const TProgressProc& Progress,
                       int64_t& PlainSize)
{
    Plain.SetPosition(0);
    PlainSize = Plain.GetSize();
    if (Key.Format == 2)
        return Key.Keys2 == nullptr ? fcIoError : EncryptToContainer2(Plain, *Key.Keys2, Dest, Progress, PlainSize);
    if (PlainSize == 0)
        return fcEmpty;
    if (Key.Password == nullptr || !PasswordFitsAnsiCodePage(*Key.Password))
        return fcPasswordNotInCodePage;
    const TWiped<AnsiString> Narrow(StringToAnsi(*Key.Password));
    const int64_t Result = EncryptToContainer(Plain, Narrow.Value(), Dest, Progress);
    if (Result >= 0)
        return fcNone;
    return Result == vykErrTransform ? fcAborted : PlainSize > Format1::BodyLimit ? fcTooLarge : fcIoError;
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

int64_t SaveToContainer(const String& TargetPath, TStream& Plain, const TSaveKey& Key, const TProgressProc& Progress,
                        TFileReport& Report)
{
    Report = TFileReport();
    Report.Role = frTarget;
    const std::filesystem::path Target = PathFromString(TargetPath);
    try {
        std::optional<TFileStream> Old;
        if (!OpenOldContainer(Target, Old, Report))
            return vykErrException;
        TAtomicFileWriter Writer(Target);
        int64_t PlainSize = 0;
        const TFileCause Cause = WriteFormat(Plain, Key, Writer.Stream(), Progress, PlainSize);
        if (Writer.Stream().Failed())
            return Refuse(Report, WriteFailureCause(Writer.Stream().FailError()), vykErrException, frTarget);
        if (Cause != fcNone)
            return Refuse(Report, Cause, Cause == fcEmpty ? 0 : vykErrException, frSource);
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
