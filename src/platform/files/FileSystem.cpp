/*
 * Answers questions about paths and open descriptors with plain POSIX calls and reports a failed
 * call through the return value: false, an empty optional, or a status carrying the error number.
 * Path and descriptor queries share one translation of the system's record, so their results for
 * the same file can be compared. Nothing is cached, so an answer describes the moment of the call.
 */
#include "platform/files/FileSystem.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/FileDescriptor.h"
#include "util/Unicode.h"

std::filesystem::path PathFromString(const String& Path)
{
    return std::filesystem::path(StringToUtf8(Path));
}

String StringFromPath(const std::filesystem::path& Path)
{
    return Utf8ToString(Path.native());
}

bool FileExists(const std::filesystem::path& Path)
{
    struct stat Info
    {
    };
    // A symbolic link that leads nowhere fails stat and counts as no file, while a FIFO, device or
    // socket counts as one.
    return !Path.empty() && ::stat(Path.c_str(), &Info) == 0 && !S_ISDIR(Info.st_mode);
}

bool DirectoryExists(const std::filesystem::path& Path)
{
    struct stat Info
    {
    };
    return !Path.empty() && ::stat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

bool DeleteFile(const std::filesystem::path& Path)
{
    return !Path.empty() && ::unlink(Path.c_str()) == 0;
}

bool ForceDirectories(const std::filesystem::path& Path)
{
    if (Path.empty())
        return false;
    std::error_code Error;
    std::filesystem::create_directories(Path, Error);
    // create_directories returns false for a folder that was already there, so the outcome is
    // judged by looking at the path afterwards.
    return DirectoryExists(Path);
}

std::optional<std::filesystem::path> FinalPath(const std::filesystem::path& Path)
{
    if (Path.empty())
        return std::nullopt;
    // Given a null buffer, realpath allocates its result with malloc, so the pointer has to go
    // back through free.
    const std::unique_ptr<char, decltype(&std::free)> Resolved(::realpath(Path.c_str(), nullptr), &std::free);
    if (!Resolved)
        return std::nullopt;
    return std::filesystem::path(Resolved.get());
}

std::optional<TFileIdentity> GetFileIdentity(const std::filesystem::path& Path)
{
    struct stat Info
    {
    };
    if (Path.empty() || ::stat(Path.c_str(), &Info) != 0)
        return std::nullopt;
    return TFileIdentity{static_cast<uint64_t>(Info.st_dev), static_cast<uint64_t>(Info.st_ino)};
}

namespace {

TFileKind FileKindOf(mode_t Mode)
{
    if (S_ISREG(Mode))
        return fkRegular;
    if (S_ISDIR(Mode))
        return fkFolder;
    if (S_ISCHR(Mode) || S_ISBLK(Mode))
        return fkDevice;
    if (S_ISFIFO(Mode))
        return fkFifo;
    if (S_ISSOCK(Mode))
        return fkSocket;
    if (S_ISLNK(Mode))
        return fkLink;
    return fkUnknown;
}

TFileStatus FileStatusOf(const struct stat& Info)
{
    TFileStatus Status;
    Status.Kind = FileKindOf(Info.st_mode);
    Status.Identity = {static_cast<uint64_t>(Info.st_dev), static_cast<uint64_t>(Info.st_ino)};
    Status.Size = Info.st_size;
    // Widened to 64 bits before multiplying; 2 s and 5 ns become 2000000005.
    Status.Modified = static_cast<int64_t>(Info.st_mtim.tv_sec) * 1000000000 + Info.st_mtim.tv_nsec;
    // Drops the file type bits: a regular file's 0100644 becomes 0644.
    Status.Permissions = static_cast<unsigned>(Info.st_mode) & 07777;
    Status.LinkCount = static_cast<uint64_t>(Info.st_nlink);
    return Status;
}

TFileStatus FailedStatus(int ErrorCode)
{
    TFileStatus Status;
    Status.ErrorCode = ErrorCode;
    // Only ENOENT means that nothing is there; EACCES, for example, gives fkUnknown, so a path
    // that cannot be examined is not taken for a free name.
    Status.Kind = ErrorCode == ENOENT ? fkMissing : fkUnknown;
    return Status;
}

} // namespace

TFileStatus GetFileStatus(const std::filesystem::path& Path, bool FollowLinks)
{
    struct stat Info
    {
    };
    const int Done = FollowLinks ? ::stat(Path.c_str(), &Info) : ::lstat(Path.c_str(), &Info);
    if (Path.empty() || Done != 0)
        return FailedStatus(Path.empty() ? ENOENT : errno);
    return FileStatusOf(Info);
}

TFileStatus GetHandleStatus(int Handle)
{
    struct stat Info
    {
    };
    if (::fstat(Handle, &Info) != 0)
        return FailedStatus(errno);
    return FileStatusOf(Info);
}

bool SyncDirectory(const std::filesystem::path& Folder)
{
    // A bare file name has an empty parent path, which stands for the current folder.
    const std::filesystem::path Name = Folder.empty() ? std::filesystem::path(".") : Folder;
    const TFileDescriptor Handle(::open(Name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that cannot be opened for another reason, such as missing read permission, does not
    // count as an I/O error.
    if (!Handle.Valid())
        return errno != EIO;
    // EINVAL, ENOTSUP or EROFS: the file system has no folder sync; the rename stands.
    return ::fsync(Handle.Get()) == 0 || errno != EIO;
}
