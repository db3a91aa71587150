#include "crypto/Format2File.h"

#include <algorithm>
#include <optional>

#include "crypto/ContainerCauses.h"
#include "crypto/ContainerSave.h"
#include "platform/files/FileStream.h"
#include "platform/files/FileSystem.h"
#include "platform/files/MemoryStream.h"

namespace {

// The result of a decryption that stopped with Cause.
int64_t DecryptResult(TFileCause Cause, int64_t PlainSize, TFileReport& Report)
{
    Report.StatedSize = PlainSize;
    Report.Format = 2;
    if (Cause == fcNone) {
        // Every chunk was authenticated under the key of this password; an empty text is a text too.
        Report.Proof = ppProven;
        Report.BodySize = PlainSize;
        return PlainSize;
    }
    return Refuse(Report, Cause, Cause == fcIoError ? vykErrException : vykErrTransform);
}

} // namespace

bool IsFormat2File(const std::filesystem::path& Path)
{
    return ContainerFormatOfFile(Path) == 2;
}

int64_t EncryptFileToContainer2(const String& SourcePath, const String& TargetPath, TFormat2Keys& Keys,
                                const TProgressProc& Progress, TFileReport& Report)
{
    return EncryptFileToContainer(SourcePath, TargetPath, TWriteKey{2, nullptr, &Keys}, Progress, Report);
}

int64_t DecryptContainer2ToSink(const String& Path, TFormat2Keys& Keys, const TPlainSink& Sink,
                                const TProgressProc& Progress, TFileReport& Report)
{
    Report = TFileReport();
    const std::filesystem::path Container = PathFromString(Path);
    if (const auto Refused = RefuseSource(GetFileStatus(Container), Report))
        return *Refused;
    try {
        TFileStream Source(Container, fmOpenRead);
        int64_t PlainSize = 0;
        const TFileCause Cause = DecryptFromContainer2(Source, Keys, Sink, Progress, PlainSize);
        return DecryptResult(Cause, PlainSize, Report);
    } catch (const EFOpenError& Error) {
        return OpenFailed(Error, frSource, Report);
    } catch (...) {
        return Refuse(Report, fcIoError, vykErrException);
    }
}

int64_t DecryptContainer2(const std::filesystem::path& Container, TFormat2Keys& Keys, const TFormat2TakePlain& Take,
                          const TProgressProc& Progress, TFileReport& Report)
{
    TMemoryStream Plain;
    const auto Collect = [&](const uint8_t* Data, std::size_t Size) {
        Plain.WriteBuffer(Data, static_cast<int64_t>(Size));
        return true;
    };
    int64_t Result = 0;
    try {
        // Room for the whole text up front (the body bounds it), so that growing never leaves a copy of
        // it behind in freed memory.
        const TFileStatus Found = GetFileStatus(Container);
        if (Found.Kind == fkRegular && Found.Size > static_cast<int64_t>(Format2::HeaderSize))
            Plain.SetCapacity(Found.Size - static_cast<int64_t>(Format2::HeaderSize));
        Result = DecryptContainer2ToSink(StringFromPath(Container), Keys, Collect, Progress, Report);
    } catch (...) {
        Result = Refuse(Report, fcNoMemory, vykErrException);
    }
    if (Result >= 0 && Report.Cause == fcNone) {
        Plain.SetPosition(0);
        Take(Plain, Result);
    }
    return Result;
}

int64_t DecryptContainer2(const std::filesystem::path& Container, const String& Password, const TFormat2TakePlain& Take,
                          const TProgressProc& Progress, TFileReport& Report)
{
    TFormat2Keys Keys(Password);
    return DecryptContainer2(Container, Keys, Take, Progress, Report);
}
