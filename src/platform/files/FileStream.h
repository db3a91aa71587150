#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/files/FileDescriptor.h"
#include "platform/files/FileSystem.h"
#include "util/SecretBytes.h"
#include "util/Stream.h"

// Raised when a file cannot be opened or created, also when another holder has it open exclusively.
class EFOpenError : public EStreamError
{
public:
    EFOpenError(const std::string& What, int ErrorCode) : EStreamError(What), FErrorCode(ErrorCode) {}
    int ErrorCode() const { return FErrorCode; }

private:
    int FErrorCode;
};

// Raised when the name is a folder, device, FIFO or socket: only regular files are read or written, so
// that nothing blocks on a FIFO or device and nothing but a file is ever replaced.
class ENotRegularFile : public EFOpenError
{
public:
    ENotRegularFile(const std::string& What, TFileKind Kind) : EFOpenError(What, 0), FKind(Kind) {}
    TFileKind Kind() const { return FKind; }

private:
    TFileKind FKind;
};

enum TFileOpenMode {
    fmOpenRead,      // existing file, read only
    fmOpenReadWrite, // existing file
    fmCreate,        // created or emptied, read and write
    fmCreateNew,     // created; fails when the name exists
};

// A file stream with its own buffer, so that small reads and writes cost no system call.
// Opened exclusively (the default), it holds a lock that makes every other exclusive open of the same
// file fail until it is closed. An existing file is emptied by fmCreate only once that lock is held.
// A failed write sticks: later writes take nothing, and Flush, Sync and Close report false.
// Opening never blocks; anything but a regular file raises ENotRegularFile unless AnyKind is set.
// The buffer is wiped when the stream ends, since it may have held plain text.
class TFileStream final : public TStream
{
public:
    // A file that is created gets CreateMode less the process's umask.
    TFileStream(const std::filesystem::path& Path, TFileOpenMode Mode, bool Exclusive = true, bool AnyKind = false,
                unsigned CreateMode = 0666);
    ~TFileStream() override;
    // A new file without a name in Folder, for writing a file that must not be seen before it is whole;
    // nullptr when the file system cannot create such a file. Raises EFOpenError on other failures.
    static std::unique_ptr<TFileStream> CreateUnnamed(const std::filesystem::path& Folder, unsigned CreateMode = 0666);
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    // The block loops move 16 bytes at a time; a piece that lies inside the buffer is copied here, in
    // line where the stream's type is known, and everything else takes the general path.
    int64_t Read(void* Buffer, int64_t Count) override
    {
        if (FBufferMode == bmRead && Count > 0 && FPosition >= FBufferOffset &&
            FPosition + Count <= FBufferOffset + FBufferLength) {
            CopySmall(Buffer, FBuffer.Data() + (FPosition - FBufferOffset), Count);
            FPosition += Count;
            return Count;
        }
        return ReadThroughBuffer(Buffer, Count);
    }
    int64_t Write(const void* Buffer, int64_t Count) override
    {
        if (FBufferMode == bmWrite && !FFailed && Count > 0 && FPosition == FBufferOffset + FBufferLength &&
            FBufferLength + Count <= BufferSize) {
            CopySmall(FBuffer.Data() + FBufferLength, Buffer, Count);
            FBufferLength += Count;
            FPosition += Count;
            if (FPosition > FSize)
                FSize = FPosition;
            return Count;
        }
        return WriteThroughBuffer(Buffer, Count);
    }
    // The buffers notice a moved position themselves, so placing the stream costs no system call.
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override
    {
        RequireOpen();
        FPosition = SeekTarget(Offset, Origin, FPosition, FSize);
        return FPosition;
    }
    int64_t GetSize() override { return FSize; }
    void SetSize(int64_t NewSize) override;

    // Hands buffered bytes to the system.
    [[nodiscard]] bool Flush();
    // Flushes and waits until the file's data is on the disk.
    [[nodiscard]] bool Sync();
    // Flushes and closes; false when any write since opening failed. Further use raises EStreamError.
    [[nodiscard]] bool Close();

    bool Failed() const { return FFailed; }
    // The system's error number of the first failed write, 0 while none failed.
    int FailError() const { return FFailError; }
    // Gives an unnamed file the name Path; false (with errno set) when that fails, e.g. EEXIST.
    [[nodiscard]] bool LinkAs(const std::filesystem::path& Path);
    // For a file that will be synced: start writing full pieces to the disk while writing goes on.
    void SetWriteBehind(bool WriteBehind) { FWriteBehind = WriteBehind; }
    TFileIdentity Identity() const;
    // Sets the permission bits (e.g. those of a file being replaced); best effort.
    void SetMode(unsigned Mode);
    // Kind, identity, size and modification time of the open file as the system sees them now.
    TFileStatus Status() const;

private:
    static constexpr int64_t BufferSize = 64 * 1024;
    TFileStream(int Handle, bool Writable);
    enum TBufferMode { bmNone, bmRead, bmWrite };

    // Cipher blocks are 16 bytes; a fixed-size copy compiles to two moves instead of a call.
    static void CopySmall(void* To, const void* From, int64_t Count)
    {
        if (Count == 16)
            std::memcpy(To, From, 16);
        else
            std::memcpy(To, From, static_cast<size_t>(Count));
    }
    int64_t ReadThroughBuffer(void* Buffer, int64_t Count);
    int64_t WriteThroughBuffer(const void* Buffer, int64_t Count);
    void RequireOpen() const
    {
        if (!FHandle.Valid())
            RaiseClosed();
    }
    [[noreturn]] static void RaiseClosed();
    void StartWriteBack(int64_t WrittenUpTo);
    bool FlushBuffer();
    int64_t ReadAt(void* Buffer, int64_t Count, int64_t Offset);
    bool WriteAt(const void* Buffer, int64_t Count, int64_t Offset);
    void DropReadBuffer();

    TFileDescriptor FHandle;
    bool FWritable = false;
    bool FFailed = false;
    int FFailError = 0;
    bool FWriteBehind = false;
    int64_t FWriteBackFrom = 0;
    int64_t FSize = 0;
    int64_t FPosition = 0;
    TSecretBytes FBuffer;
    TBufferMode FBufferMode = bmNone;
    int64_t FBufferOffset = 0; // file offset of FBuffer[0]
    int64_t FBufferLength = 0; // valid (read) or pending (write) bytes
};
