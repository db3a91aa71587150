#include "crypto/ContainerCauses.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "crypto/ContainerFormat.h"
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
    using namespace Format1;
    uint8_t Header[HeaderSize] = {};
    const int64_t Got = Source.Read(Header, HeaderSize);
    Source.SetPosition(0);
    StatedSize = 0;
    // The same order as the reader's own tests: magic, tag, size.
    if (Got < TagOffset)
        return fcTooShort;
    if (std::memcmp(Header, Magic, sizeof Magic) != 0)
        return fcBadMagic;
    if (Got < PlainSizeOffset)
        return fcTooShort;
    if (std::memcmp(Header + TagOffset, Tag, sizeof Tag) != 0)
        return fcBadTag;
    if (Got < HeaderSize)
        return fcTooShort;
    StatedSize = static_cast<int64_t>(LoadLittleEndian<uint64_t>(Header + PlainSizeOffset));
    return StatedSize < 0 ? fcNegativeSize : fcNone;
}

bool StartsAsContainer(TFileStream& File)
{
    uint8_t Start[ContainerMarkSize] = {};
    const int64_t Got = File.Read(Start, sizeof Start);
    File.SetPosition(0);
    if (Got != sizeof Start || std::memcmp(Start, Format1::Magic, sizeof Format1::Magic) != 0)
        return false;
    const uint8_t* Tag = Start + Format1::TagOffset;
    return std::memcmp(Tag, Format1::Tag, sizeof Format1::Tag) == 0 ||
           std::memcmp(Tag, Format2::Tag, sizeof Format2::Tag) == 0;
}

bool FillIsZero(const uint8_t* Body, int64_t BodyBytes, int64_t PlainSize)
{
    const int64_t FillEnd = (PlainSize + 15) / 16 * 16;
    if (PlainSize <= 0 || PlainSize % 16 == 0 || FillEnd != BodyBytes)
        return true;
    const uint8_t* Fill = Body + PlainSize;
    return std::all_of(Fill, Fill + (FillEnd - PlainSize), [](uint8_t Byte) { return Byte == 0; });
}
