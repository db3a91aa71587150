#include <cstdint>
#include <limits>
#include <optional>

#include "crypto/Container.h"
#include "crypto/ContainerKey.h"
#include "platform/AnsiCodePage.h"
#include "platform/AtomicFile.h"
#include "platform/FileStream.h"
#include "platform/FileSystem.h"
#include "platform/MemoryStream.h"
#include "util/StringList.h"

int64_t EncryptFileToContainer(const String& SourcePath, const String& TargetPath, const String& Password,
                               const TProgressProc& Progress)
{
    const std::filesystem::path Source = PathFromString(SourcePath);
    const std::filesystem::path Target = PathFromString(TargetPath);
    if (!FileExists(Source))
        return vykErrNoSource;
    // A substitute '?' in the key would make the container far easier to open than its password says.
    if (!PasswordFitsAnsiCodePage(Password))
        return vykErrException;
    try {
        TFileStream SourceStream(Source, fmOpenRead);
        const std::optional<TFileIdentity> TargetIdentity = GetFileIdentity(Target);
        if (TargetIdentity && *TargetIdentity == SourceStream.Identity())
            return vykErrException;
        // Held for the whole run, so that no other exclusive user has the old container open.
        std::optional<TFileStream> OldTarget;
        if (TargetIdentity)
            OldTarget.emplace(Target, fmOpenRead);

        TAtomicFileWriter Writer(Target);
        const int64_t Result = EncryptToContainer(SourceStream, StringToAnsi(Password), Writer.Stream(), Progress);
        if (Result < 0)
            return Result;
        if (!Writer.Commit())
            return vykErrException;
        return Result;
    } catch (...) {
        return vykErrException;
    }
}

int64_t DecryptContainerToLines(const String& Path, const String& Password, TStringList& Lines,
                                const TProgressProc& Progress)
{
    const std::filesystem::path Container = PathFromString(Path);
    if (!FileExists(Container))
        return vykErrNoSource;
    try {
        TFileStream Source(Container, fmOpenRead);
        TMemoryStream Plain;
        // Room for the whole body up front, so that growing never holds two copies of the text. A body
        // beyond the transform's 32-bit limit is refused later, after the header was checked, so it
        // must not fail here first.
        const int64_t BodyLength = Source.GetSize() - ContainerHeaderSize;
        if (BodyLength > 0 && BodyLength <= std::numeric_limits<int32_t>::max())
            Plain.SetCapacity(BodyLength);
        const int64_t Result = DecryptFromContainer(Source, StringToAnsi(Password), Plain, Progress);
        if (Result <= 0)
            return Result;
        if (Result < Plain.GetSize())
            Plain.SetSize(Result);
        Plain.SetPosition(0);
        TStringList Loaded;
        Loaded.TakeFromStream(Plain);
        Lines = std::move(Loaded);
        return Result;
    } catch (...) {
        return vykErrException;
    }
}

// Baseline forms of the reporting operations; the causes are refined where the failures are known.
int64_t EncryptFileToContainer(const String& SourcePath, const String& TargetPath, const String& Password,
                               const TProgressProc& Progress, TFileReport& Report)
{
    Report = TFileReport();
    const int64_t Result = EncryptFileToContainer(SourcePath, TargetPath, Password, Progress);
    if (Result <= 0)
        Report.Cause = Result == 0 ? fcEmpty : Result == vykErrNoSource ? fcNotFound : fcIoError;
    return Result;
}

int64_t DecryptContainerToLines(const String& Path, const String& Password, TStringList& Lines,
                                const TProgressProc& Progress, TFileReport& Report)
{
    Report = TFileReport();
    const int64_t Result = DecryptContainerToLines(Path, Password, Lines, Progress);
    if (Result <= 0)
        Report.Cause = Result == vykErrNoSource ? fcNotFound : fcIoError;
    return Result;
}

TFileCause DeleteEncryptedSource(const String& SourcePath, const TFileReport&)
{
    return DeleteFile(PathFromString(SourcePath)) ? fcNone : fcDeleteFailed;
}

bool TBatchTargets::Claim(const String& TargetPath)
{
    for (const String& Claimed : FClaimed)
        if (Claimed == TargetPath)
            return false;
    FClaimed.push_back(TargetPath);
    return true;
}

int64_t DecryptContainerToBytes(const String& Path, const String& Password, TMemoryStream& Plain,
                                const TProgressProc& Progress)
{
    const std::filesystem::path Container = PathFromString(Path);
    if (!FileExists(Container))
        return vykErrNoSource;
    try {
        TFileStream Source(Container, fmOpenRead);
        TMemoryStream Decrypted;
        const int64_t BodyLength = Source.GetSize() - ContainerHeaderSize;
        if (BodyLength > 0 && BodyLength <= std::numeric_limits<int32_t>::max())
            Decrypted.SetCapacity(BodyLength);
        const int64_t Result = DecryptFromContainer(Source, StringToAnsi(Password), Decrypted, Progress);
        if (Result <= 0)
            return Result;
        if (Result < Decrypted.GetSize())
            Decrypted.SetSize(Result);
        Decrypted.SetPosition(0);
        Plain = std::move(Decrypted);
        return Result;
    } catch (...) {
        return vykErrException;
    }
}
