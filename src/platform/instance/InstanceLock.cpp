/*
 * Tells whether this process is the user's first instance by trying a non-blocking flock on a file
 * in a folder private to that user. UserRuntimeFolder picks the folder; the constructor opens the
 * file there and keeps the descriptor, whose closing drops the lock. The file stays on disk, since
 * the lock and not the file's presence counts.
 */
#include "platform/instance/InstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsPrivateFolder(const std::filesystem::path& Folder, bool AllowLink)
{
    struct stat Info
    {
    };
    const int Result = AllowLink ? stat(Folder.c_str(), &Info) : lstat(Folder.c_str(), &Info);
    // Any group or other permission bit disqualifies the folder: 0700 passes, 0750 leaves 050 and
    // fails. With lstat a link is not a folder, so it fails too.
    return Result == 0 && S_ISDIR(Info.st_mode) && Info.st_uid == getuid() && (Info.st_mode & 077) == 0;
}

std::optional<std::filesystem::path> FallbackFolder()
{
    const std::filesystem::path Folder = "/tmp/kelbraxo-" + std::to_string(getuid());
    if (mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    // Somebody else may have made the name first (or made it a link): use it only if it is ours.
    if (!IsPrivateFolder(Folder, false))
        return std::nullopt;
    return Folder;
}

} // namespace

std::optional<std::filesystem::path> UserRuntimeFolder()
{
    if (const char* Runtime = std::getenv("XDG_RUNTIME_DIR")) {
        const std::filesystem::path Folder = Runtime;
        if (Folder.is_absolute() && IsPrivateFolder(Folder, true))
            return Folder;
    }
    return FallbackFolder();
}

TInstanceLock::TInstanceLock(const std::string& Name)
{
    const auto Folder = UserRuntimeFolder();
    if (!Folder)
        return;
    const std::filesystem::path LockFile = *Folder / (Name + ".lock");
    FDescriptor = open(LockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (FDescriptor < 0)
        return;
    int Result;
    do {
        Result = flock(FDescriptor, LOCK_EX | LOCK_NB);
    } while (Result != 0 && errno == EINTR);
    if (Result != 0) {
        // errno must be read before close can overwrite it. EWOULDBLOCK means the lock is held
        // elsewhere; other errors leave both Held and AlreadyExists false.
        FAlreadyExists = errno == EWOULDBLOCK;
        close(FDescriptor);
        FDescriptor = -1;
    }
}

TInstanceLock::~TInstanceLock()
{
    if (FDescriptor >= 0)
        close(FDescriptor);
}
