/*
 * Gives buffered, positioned access to one open file, with a single buffer that serves either
 * reading or writing at a time. FPosition is the logical position, and FBufferOffset and
 * FBufferLength say which part of the file the buffer covers. Reads flush pending writes first,
 * and writes drop read data first, so both see the same content. A write error is sticky: FFailed
 * stays set, FFailError keeps the first error number, and later writes are refused. Accepted bytes
 * may still be in memory until Flush, Sync or Close reports success.
 */
#include "platform/files/FileStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void RaiseOpenError(const std::filesystem::path& Path, int ErrorCode)
{
    throw EFOpenError("cannot open " + Path.string() + ": " + std::strerror(ErrorCode), ErrorCode);
}

int OpenFlags(TFileOpenMode Mode)
{
    switch (Mode) {
    case fmOpenRead:
        return O_RDONLY;
    case fmOpenReadWrite:
        return O_RDWR;
    case fmCreate:
        return O_RDWR | O_CREAT; // emptied only after the lock is held
    case fmCreateNew:
        return O_RDWR | O_CREAT | O_EXCL;
    }
    return O_RDONLY;
}

// Written data is handed to the disk in pieces of this size while writing goes on, so that a final
// Sync has little left to wait for.
constexpr int64_t WriteBehindChunk = 8 * 1024 * 1024;

} // namespace

// Opens first and examines the handle afterwards, so that the checks apply to the very file that
// was opened. Folders are refused even with AnyKind. Exclusive takes the lock without waiting, so
// a file locked elsewhere raises at once.
TFileStream::TFileStream(const std::filesystem::path& Path, TFileOpenMode Mode, bool Exclusive, bool AnyKind,
                         unsigned CreateMode)
{
    // Non-blocking, so that a FIFO or device is examined instead of waited on.
    FHandle = TFileDescriptor(
        ::open(Path.c_str(), OpenFlags(Mode) | O_CLOEXEC | O_NONBLOCK, static_cast<mode_t>(CreateMode)));
    if (!FHandle.Valid())
        RaiseOpenError(Path, errno);
    // The error number is passed by value, so closing the handle cannot overwrite it before it is
    // reported.
    const auto Fail = [&](int ErrorCode) {
        (void)FHandle.Close();
        RaiseOpenError(Path, ErrorCode);
    };
    const TFileStatus Info = GetHandleStatus(FHandle.Get());
    if (Info.ErrorCode != 0)
        Fail(Info.ErrorCode);
    if (Info.Kind == fkFolder)
        Fail(EISDIR);
    if (Info.Kind != fkRegular && !AnyKind) {
        (void)FHandle.Close();
        throw ENotRegularFile("not a regular file: " + Path.string(), Info.Kind);
    }
    if (Exclusive && ::flock(FHandle.Get(), LOCK_EX | LOCK_NB) != 0)
        Fail(errno);
    // Emptying waits until here so that a file locked by another writer keeps its content.
    if (Mode == fmCreate && Info.Size != 0 && ::ftruncate(FHandle.Get(), 0) != 0)
        Fail(errno);
    FSize = Mode == fmCreate ? 0 : Info.Size;
    FWritable = Mode != fmOpenRead;
    FBuffer = TSecretBytes(BufferSize);
}

TFileStream::TFileStream(int Handle, bool Writable) : FHandle(Handle), FWritable(Writable), FBuffer(BufferSize) {}

// A null result tells the caller to fall back to a named temporary file; other errors raise.
std::unique_ptr<TFileStream> TFileStream::CreateUnnamed(const std::filesystem::path& Folder, unsigned CreateMode)
{
    const std::filesystem::path Where = Folder.empty() ? std::filesystem::path(".") : Folder;
    const int Handle = ::open(Where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, static_cast<mode_t>(CreateMode));
    if (Handle < 0) {
        // Kernels and file systems without unnamed files answer with one of these.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return nullptr;
        RaiseOpenError(Where, errno);
    }
    // Locked like any exclusive file, so that once it has a temporary name it is not taken for a leftover.
    (void)::flock(Handle, LOCK_EX | LOCK_NB);
    return std::unique_ptr<TFileStream>(new TFileStream(Handle, true));
}

// Buffered bytes are written first, so the new name does not show a file that lacks them. When
// linking fails, errno holds the reason, and EEXIST means that the name is taken.
bool TFileStream::LinkAs(const std::filesystem::path& Path)
{
    RequireOpen();
    if (!FlushBuffer())
        return false;
    if (::linkat(FHandle.Get(), "", AT_FDCWD, Path.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    if (errno != ENOENT && errno != EPERM)
        return false;
    // Without the capability for AT_EMPTY_PATH, the descriptor's entry under /proc names the file.
    const std::string Self = "/proc/self/fd/" + std::to_string(FHandle.Get());
    // AT_SYMLINK_FOLLOW makes the link point to the open file itself and not to the /proc entry.
    return ::linkat(AT_FDCWD, Self.c_str(), AT_FDCWD, Path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// A write error found here is lost; callers that need the outcome call Sync or Close before. The
// handle closes itself afterwards.
TFileStream::~TFileStream()
{
    if (FHandle.Valid())
        (void)FlushBuffer();
}

void TFileStream::RaiseClosed()
{
    throw EStreamError("file stream is closed");
}

// Repeats short reads, so a result below Count means the end of the file. It works at an explicit
// offset and leaves FPosition to the caller.
int64_t TFileStream::ReadAt(void* Buffer, int64_t Count, int64_t Offset)
{
    int64_t Done = 0;
    while (Done < Count) {
        const ssize_t Got = RetryOnInterrupt([&] {
            return ::pread(FHandle.Get(), static_cast<uint8_t*>(Buffer) + Done, static_cast<size_t>(Count - Done),
                           Offset + Done);
        });
        if (Got < 0)
            throw EStreamError(std::string("file read error: ") + std::strerror(errno));
        if (Got == 0)
            break;
        Done += Got;
    }
    return Done;
}

// Continues after partial writes. On failure part of the data may already be in the file, and only
// the first error number is kept.
bool TFileStream::WriteAt(const void* Buffer, int64_t Count, int64_t Offset)
{
    int64_t Done = 0;
    while (Done < Count) {
        const ssize_t Put = RetryOnInterrupt([&] {
            return ::pwrite(FHandle.Get(), static_cast<const uint8_t*>(Buffer) + Done,
                            static_cast<size_t>(Count - Done), Offset + Done);
        });
        if (Put < 0) {
            FFailError = FFailError != 0 ? FFailError : errno;
            FFailed = true;
            return false;
        }
        Done += Put;
    }
    return true;
}

// With nothing pending, the result still reports an earlier failure.
bool TFileStream::FlushBuffer()
{
    if (FBufferMode != bmWrite || FBufferLength == 0)
        return !FFailed;
    const bool Written = !FFailed && WriteAt(FBuffer.Data(), FBufferLength, FBufferOffset);
    // The buffer is emptied even when the write failed; FFailed then makes the loss show in every
    // later flush. Moving the offset on keeps it at the end of the flushed data, where the next
    // contiguous write belongs.
    FBufferOffset += FBufferLength;
    FBufferLength = 0;
    if (Written && FWriteBehind)
        StartWriteBack(FBufferOffset);
    return Written;
}

void TFileStream::DropReadBuffer()
{
    if (FBufferMode == bmRead) {
        FBufferMode = bmNone;
        FBufferLength = 0;
    }
}

// Serves what the buffer holds, then refills it at the new position. If 50 bytes are left in it
// and 80 are asked for, 50 are copied, and the other 30 come from the refill. Fewer bytes than
// Count are returned only at the end of the file; errors raise.
int64_t TFileStream::ReadThroughBuffer(void* Buffer, int64_t Count)
{
    RequireOpen();
    if (Count <= 0)
        return 0;
    if (FBufferMode == bmWrite) {
        if (!FlushBuffer())
            throw EStreamError("file write error");
        FBufferMode = bmNone;
    }
    auto* Out = static_cast<uint8_t*>(Buffer);
    int64_t Done = 0;
    while (Done < Count) {
        if (FBufferMode == bmRead && FPosition >= FBufferOffset && FPosition < FBufferOffset + FBufferLength) {
            const int64_t Moved = std::min(Count - Done, FBufferOffset + FBufferLength - FPosition);
            std::memcpy(Out + Done, FBuffer.Data() + (FPosition - FBufferOffset), static_cast<size_t>(Moved));
            FPosition += Moved;
            Done += Moved;
            continue;
        }
        const int64_t Wanted = Count - Done;
        // Large remainders go straight to the caller's memory. ReadAt stops short only at the end
        // of the file, so no further round is needed.
        if (Wanted >= BufferSize) {
            const int64_t Got = ReadAt(Out + Done, Wanted, FPosition);
            FPosition += Got;
            Done += Got;
            break;
        }
        const int64_t Got = ReadAt(FBuffer.Data(), BufferSize, FPosition);
        FBufferMode = bmRead;
        FBufferOffset = FPosition;
        FBufferLength = Got;
        // The buffer is now empty and matches no position, so a later read asks the file again and
        // sees data added since.
        if (Got == 0)
            break;
    }
    return Done;
}

// Returns Count or 0, never a part. Count means accepted, perhaps only into the buffer, so a disk
// error can surface in a later call.
int64_t TFileStream::WriteThroughBuffer(const void* Buffer, int64_t Count)
{
    RequireOpen();
    if (Count <= 0 || !FWritable || FFailed)
        return 0;
    DropReadBuffer();
    // The buffer holds one contiguous run. After a change of position, the old run is flushed and
    // a new one starts at FPosition.
    if (FBufferMode == bmWrite && FPosition != FBufferOffset + FBufferLength) {
        if (!FlushBuffer())
            return 0;
        FBufferOffset = FPosition;
    }
    if (FBufferMode != bmWrite) {
        FBufferMode = bmWrite;
        FBufferOffset = FPosition;
        FBufferLength = 0;
    }
    // After this flush FBufferOffset equals FPosition, so a smaller piece can go to the start of
    // the buffer below. A piece of exactly BufferSize still fits an empty buffer and is not
    // written directly.
    if (FBufferLength + Count > BufferSize) {
        if (!FlushBuffer())
            return 0;
        if (Count >= BufferSize) {
            if (!WriteAt(Buffer, Count, FPosition))
                return 0;
            FPosition += Count;
            FBufferOffset = FPosition;
            if (FWriteBehind)
                StartWriteBack(FPosition);
            FSize = std::max(FSize, FPosition);
            return Count;
        }
    }
    std::memcpy(FBuffer.Data() + FBufferLength, Buffer, static_cast<size_t>(Count));
    FBufferLength += Count;
    FPosition += Count;
    // The size counts bytes that are still in the buffer.
    FSize = std::max(FSize, FPosition);
    return Count;
}

void TFileStream::SetSize(int64_t NewSize)
{
    RequireOpen();
    if (NewSize < 0 || !FWritable)
        throw EStreamError("cannot set the size of this file");
    // Pending bytes go out first; written after the cut, they could lengthen the file again.
    if (!FlushBuffer())
        throw EStreamError("file write error");
    FBufferMode = bmNone;
    FBufferLength = 0;
    if (::ftruncate(FHandle.Get(), NewSize) != 0)
        throw EStreamError(std::string("cannot set file size: ") + std::strerror(errno));
    FSize = NewSize;
    // Shrinking to 40 moves a position of 100 back to 40; growing leaves it alone.
    FPosition = std::min(FPosition, FSize);
}

// With FWriteBackFrom at 0, a call with 5 MiB does nothing, and one with 9 MiB starts writing all
// 9 and moves the mark there. A later call with 3 MiB, after a step back in the file, lowers the
// mark to 3 MiB.
void TFileStream::StartWriteBack(int64_t WrittenUpTo)
{
    if (WrittenUpTo < FWriteBackFrom || WrittenUpTo - FWriteBackFrom < WriteBehindChunk) {
        FWriteBackFrom = std::min(FWriteBackFrom, WrittenUpTo);
        return;
    }
    // Only starts the writing; errors still surface at Sync.
    (void)::sync_file_range(FHandle.Get(), FWriteBackFrom, WrittenUpTo - FWriteBackFrom, SYNC_FILE_RANGE_WRITE);
    FWriteBackFrom = WrittenUpTo;
}

bool TFileStream::Flush()
{
    RequireOpen();
    return FlushBuffer();
}

bool TFileStream::Sync()
{
    if (!Flush())
        return false;
    // The failure is remembered because a repeated fsync may succeed although the data was lost.
    if (::fsync(FHandle.Get()) != 0) {
        FFailError = FFailError != 0 ? FFailError : errno;
        FFailed = true;
    }
    return !FFailed;
}

// May be called again: a closed stream just reports whether anything failed. Closing does not
// force data to the disk; that takes Sync.
bool TFileStream::Close()
{
    if (!FHandle.Valid())
        return !FFailed;
    bool Ok = FlushBuffer();
    if (!FHandle.Close()) {
        FFailError = FFailError != 0 ? FFailError : errno;
        Ok = false;
    }
    FBufferMode = bmNone;
    FBufferLength = 0;
    FFailed = FFailed || !Ok;
    return Ok;
}

TFileIdentity TFileStream::Identity() const
{
    return Status().Identity;
}

// Unlike the mode given at creation, this one is not reduced by the umask. A refused change is
// ignored.
void TFileStream::SetMode(unsigned Mode)
{
    RequireOpen();
    (void)::fchmod(FHandle.Get(), static_cast<mode_t>(Mode));
}

// Asks the open handle, not the path, so the answer still concerns this file after a rename.
TFileStatus TFileStream::Status() const
{
    RequireOpen();
    const TFileStatus Info = GetHandleStatus(FHandle.Get());
    if (Info.ErrorCode != 0)
        throw EStreamError(std::string("cannot query file: ") + std::strerror(Info.ErrorCode));
    return Info;
}
