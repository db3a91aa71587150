#include "crypto/Format2File.h"

#include "crypto/ContainerCauses.h"
#include "crypto/ContainerWrite.h"
#include "crypto/Format2Reader.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileStream.h"
#include "platform/files/FileSystem.h"

namespace {

// Encrypts Source into a new file at Target and puts it in Target's place when complete.
int64_t WriteContainer(TStream& Source, const std::filesystem::path& Target, TFormat2Keys& Keys,
                       const TProgressProc& Progress, TFileReport& Report)
{
    TAtomicFileWriter Writer(Target);
    int64_t PlainSize = 0;
    const TFileCause Cause = EncryptToContainer2(Source, Keys, Writer.Stream(), Progress, PlainSize);
    if (Cause != fcNone) {
        if (Writer.Stream().Failed())
            return Refuse(Report, WriteFailureCause(Writer.Stream().FailError()), vykErrException, frTarget);
        return Refuse(Report, Cause, vykErrException);
    }
    if (!Writer.Commit())
        return Refuse(Report, WriteFailureCause(Writer.ErrorCode()), vykErrException, frTarget);
    return PlainSize;
}

} // namespace

int64_t EncryptFileToContainer2(const String& SourcePath, const String& TargetPath, TFormat2Keys& Keys,
                                const TProgressProc& Progress, TFileReport& Report)
{
    const auto Write = [&Keys](TStream& Source, TStream& Dest, const TProgressProc& Progress, TFileCause& Cause) {
        int64_t PlainSize = 0;
        Cause = EncryptToContainer2(Source, Keys, Dest, Progress, PlainSize);
        return Cause == fcNone ? PlainSize : vykErrException;
    };
    return EncryptFileWith(SourcePath, TargetPath, Write, Progress, Report);
}

int64_t ReplaceWithContainer2(const String& Target, TStream& Plain, TFormat2Keys& Keys, TFileReport& Report)
{
    Report = TFileReport();
    try {
        Plain.SetPosition(0);
        return WriteContainer(Plain, PathFromString(Target), Keys, TProgressProc(), Report);
    } catch (const EFOpenError& Error) {
        return OpenFailed(Error, frTarget, Report);
    } catch (...) {
        return Refuse(Report, fcIoError, vykErrException, frTarget);
    }
}

int64_t DecryptContainer2ToSink(const String& Path, TFormat2Keys& Keys, const TPlainSink& Sink,
                                const TProgressProc& Progress, TFileReport& Report)
{
    TFormat2Reader Reader;
    return ReadContainerToSink(Reader, Path, {String(), &Keys}, Sink, Progress, Report);
}
