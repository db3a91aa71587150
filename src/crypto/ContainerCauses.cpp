#include "crypto/ContainerCauses.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "crypto/ContainerKey.h"
#include "crypto/Format2.h"
#include "platform/files/FileStream.h"
#include "util/LittleEndian.h"

TFileCause OpenFailureCause(const EFOpenError& Error, TFileKind& FoundKind)
{
    if (const auto* Irregular = dynamic_cast<const ENotRegularFile*>(&Error)) {
        FoundKind = Irregular->Kind();
        return fcNotRegular;
    }
    switch (Error.ErrorCode()) {
    case ENOENT:
    case ENOTDIR:
        return fcNotFound;
    case EISDIR:
        FoundKind = fkFolder;
        return fcNotRegular;
    case EACCES:
    case EPERM:
    case EROFS:
        return fcNoAccess;
    case EWOULDBLOCK:
        return fcInUse;
    case ENAMETOOLONG:
        return fcNameTooLong;
    case ENOSPC:
    case EDQUOT:
        return fcDiskFull;
    default:
        return fcIoError;
    }
}

TFileCause WriteFailureCause(int ErrorCode)
{
    switch (ErrorCode) {
    case ENOSPC:
    case EDQUOT:
        return fcDiskFull;
    case EFBIG:
        return fcTooLarge;
    case EACCES:
    case EPERM:
    case EROFS:
        return fcNoAccess;
    case ENAMETOOLONG:
        return fcNameTooLong;
    default:
        return fcIoError;
    }
}

bool RefuseIrregular(const TFileStatus& Found, TFileRole Role, TFileReport& Report)
{
    if (Found.Kind == fkMissing || Found.Kind == fkRegular)
        return false;
    Report.Role = Role;
    if (Found.Kind == fkUnknown) {
        Report.Cause = Found.ErrorCode == EACCES         ? fcNoAccess
                       : Found.ErrorCode == ENAMETOOLONG ? fcNameTooLong
                                                         : fcIoError;
        return true;
    }
    Report.Cause = fcNotRegular;
    Report.FoundKind = Found.Kind;
    return true;
}

bool SourceChanged(const TFileStatus& Now, const TFileReport& Read)
{
    return !Read.SourceIdentity || Now.Kind != fkRegular || !(Now.Identity == *Read.SourceIdentity) ||
           Now.Size != Read.SourceSize || Now.Modified != Read.SourceModified;
}

TFileCause ExamineHeader(TFileStream& Source, int64_t& StatedSize)
{
    uint8_t Header[ContainerHeaderSize] = {};
    const int64_t Got = Source.Read(Header, ContainerHeaderSize);
    Source.SetPosition(0);
    StatedSize = 0;
    // The same order as the reader's own tests: magic, tag, size.
    if (Got < 3)
        return fcTooShort;
    if (std::memcmp(Header, "VYK", 3) != 0)
        return fcBadMagic;
    if (Got < 7)
        return fcTooShort;
    if (std::memcmp(Header + 3, "\x54\x59\x6F\x00", 4) != 0)
        return fcBadTag;
    if (Got < ContainerHeaderSize)
        return fcTooShort;
    StatedSize = static_cast<int64_t>(LoadLittleEndian<uint64_t>(Header + 7));
    return StatedSize < 0 ? fcNegativeSize : fcNone;
}

bool StartsAsContainer(TFileStream& File)
{
    uint8_t Start[7] = {};
    const int64_t Got = File.Read(Start, sizeof Start);
    File.SetPosition(0);
    if (Got != sizeof Start)
        return false;
    return std::memcmp(Start, "VYK\x54\x59\x6F\x00", sizeof Start) == 0 ||
           (std::memcmp(Start, Format2::Magic, sizeof Format2::Magic) == 0 &&
            std::memcmp(Start + Format2::TagOffset, Format2::Tag, sizeof Format2::Tag) == 0);
}

bool FillIsZero(const uint8_t* Body, int64_t BodyBytes, int64_t PlainSize)
{
    const int64_t FillEnd = (PlainSize + 15) / 16 * 16;
    if (PlainSize <= 0 || PlainSize % 16 == 0 || FillEnd != BodyBytes)
        return true;
    const uint8_t* Fill = Body + PlainSize;
    return std::all_of(Fill, Fill + (FillEnd - PlainSize), [](uint8_t Byte) { return Byte == 0; });
}
