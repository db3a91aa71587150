/*
 * Translates system error codes, file states and header bytes into the causes that a TFileReport
 * carries, and judges from the decrypted fill whether the password fits. The refusing functions
 * fill the report and hand back the operation's result, so a caller can return it directly. The
 * header checks put the stream back at its start, because the decryption reads the header again.
 */
#include "crypto/ContainerCauses.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "crypto/Container.h"
#include "crypto/ContainerFormat.h"
#include "platform/files/FileStream.h"
#include "util/LittleEndian.h"

// FoundKind is written only together with fcNotRegular; for other causes it keeps the caller's
// value.
TFileCause OpenFailureCause(const EFOpenError& Error, TFileKind& FoundKind)
{
    if (const auto* Irregular = dynamic_cast<const ENotRegularFile*>(&Error)) {
        FoundKind = Irregular->Kind();
        return fcNotRegular;
    }
    switch (Error.ErrorCode()) {
    case ENOENT:
    // A part of the path that is not a folder means that nothing can exist at the path, so this
    // counts as missing too.
    case ENOTDIR:
        return fcNotFound;
    case EISDIR:
        FoundKind = fkFolder;
        return fcNotRegular;
    case EACCES:
    case EPERM:
    case EROFS:
        return fcNoAccess;
    // A lock request that does not wait fails with this code while another holder has the file
    // locked.
    case EWOULDBLOCK:
        return fcInUse;
    case ENAMETOOLONG:
        return fcNameTooLong;
    case ELOOP:
        return fcLinkLoop;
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
    case ELOOP:
        return fcLinkLoop;
    default:
        return fcIoError;
    }
}

// An ENOTDIR status would end as fcIoError here, so callers that treat such a path as missing test
// for it before calling.
bool RefuseIrregular(const TFileStatus& Found, TFileRole Role, TFileReport& Report)
{
    if (Found.Kind == fkMissing || Found.Kind == fkRegular)
        return false;
    Report.Role = Role;
    if (Found.Kind == fkUnknown) {
        Report.Cause = Found.ErrorCode == EACCES         ? fcNoAccess
                       : Found.ErrorCode == ENAMETOOLONG ? fcNameTooLong
                       : Found.ErrorCode == ELOOP        ? fcLinkLoop
                                                         : fcIoError;
        return true;
    }
    Report.Cause = fcNotRegular;
    Report.FoundKind = Found.Kind;
    return true;
}

std::optional<int64_t> RefuseSource(const TFileStatus& Found, TFileReport& Report)
{
    if (Found.Kind == fkMissing || Found.ErrorCode == ENOTDIR)
        return Refuse(Report, fcNotFound, vykErrNoSource);
    // A folder is reported as fcNotRegular, yet its result is the one for a missing source.
    if (RefuseIrregular(Found, frSource, Report))
        return Found.Kind == fkFolder ? vykErrNoSource : vykErrException;
    return std::nullopt;
}

int64_t Refuse(TFileReport& Report, TFileCause Cause, int64_t Result, TFileRole Role)
{
    Report.Cause = Cause;
    Report.Role = Role;
    return Result;
}

int64_t OpenFailed(const EFOpenError& Error, TFileRole Role, TFileReport& Report)
{
    // Preset because OpenFailureCause leaves it alone unless it finds something other than a
    // regular file.
    TFileKind Kind = fkMissing;
    Refuse(Report, OpenFailureCause(Error, Kind), vykErrException, Role);
    Report.FoundKind = Kind;
    return vykErrException;
}

bool SourceChanged(const TFileStatus& Now, const TFileReport& Read)
{
    // Without a recorded identity the source counts as changed, which makes DeleteEncryptedSource
    // keep the text; this test must also stay first, since the identity is dereferenced later. A
    // rewrite to the same size shows only in the modification time.
    return !Read.SourceIdentity || Now.Kind != fkRegular || !(Now.Identity == *Read.SourceIdentity) ||
           Now.Size != Read.SourceSize || Now.Modified != Read.SourceModified;
}

TFileCause ExamineMark(const uint8_t* Head, std::size_t Size, const uint8_t (&Tag)[4])
{
    // A file of two bytes is too short, while three wrong bytes are already a bad magic, even if
    // no tag could follow.
    if (Size < sizeof Format1::Magic)
        return fcTooShort;
    if (std::memcmp(Head, Format1::Magic, sizeof Format1::Magic) != 0)
        return fcBadMagic;
    if (Size < ContainerMarkSize)
        return fcTooShort;
    return std::memcmp(Head + Format1::TagOffset, Tag, sizeof Tag) == 0 ? fcNone : fcBadTag;
}

TFileCause ExamineHeader(TFileStream& Source, int64_t& StatedSize)
{
    uint8_t Header[Format1::HeaderSize] = {};
    const int64_t Got = Source.Read(Header, Format1::HeaderSize);
    // Done before any return, so the stream is at its start after a failed check as well.
    Source.SetPosition(0);
    StatedSize = 0;
    // The same order as the reader's own tests: magic, tag, size.
    if (const TFileCause Cause = ExamineMark(Header, static_cast<std::size_t>(std::max<int64_t>(Got, 0)), Format1::Tag);
        Cause != fcNone)
        return Cause;
    if (Got < Format1::HeaderSize)
        return fcTooShort;
    StatedSize = static_cast<int64_t>(LoadLittleEndian<uint64_t>(Header + Format1::PlainSizeOffset));
    // A negative size stays in StatedSize: eight bytes of 0xFF give -1 and fcNegativeSize.
    return StatedSize < 0 ? fcNegativeSize : fcNone;
}

bool StartsAsContainer(TFileStream& File)
{
    uint8_t Start[ContainerMarkSize] = {};
    const int64_t Got = File.Read(Start, sizeof Start);
    File.SetPosition(0);
    return ContainerFormatOf(Start, static_cast<std::size_t>(std::max<int64_t>(Got, 0))) != 0;
}

int ContainerFormatOfFile(const std::filesystem::path& Path)
{
    try {
        TFileStream Stream(Path, fmOpenRead, false);
        uint8_t Head[ContainerMarkSize] = {};
        const int64_t Got = Stream.Read(Head, sizeof Head);
        return ContainerFormatOf(Head, static_cast<std::size_t>(std::max<int64_t>(Got, 0)));
    } catch (...) {
        return 0;
    }
}

bool LastBlockFillIsZero(const uint8_t* LastBlock, int64_t PlainSize)
{
    // With blocks of 16 bytes, a plain size of 35 uses 3 bytes of its last block, so bytes 3 to 15
    // must be zero. A size of 32 leaves no fill and proves nothing.
    const int64_t Used = PlainSize % Format1::BlockSize;
    return Used == 0 ||
           std::all_of(LastBlock + Used, LastBlock + Format1::BlockSize, [](uint8_t Byte) { return Byte == 0; });
}

bool FillIsZero(const uint8_t* Body, int64_t BodyBytes, int64_t PlainSize)
{
    const int64_t FillEnd = Format1::BodySize(PlainSize);
    // The size test also protects the pointer below: a plain size of 0 has no last block to step
    // back to.
    if (PlainSize <= 0 || FillEnd != BodyBytes)
        return true;
    // For a plain size of 35 the body is 48 bytes and the block examined starts at 32.
    return LastBlockFillIsZero(Body + FillEnd - Format1::BlockSize, PlainSize);
}
