#include "platform/files/FileSystem.h"

#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    return DirectoryExists(Path);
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

bool SyncDirectory(const std::filesystem::path& Folder)
{
    const std::filesystem::path Name = Folder.empty() ? std::filesystem::path(".") : Folder;
    const int Handle = ::open(Name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Handle < 0)
        return false;
    const bool Ok = ::fsync(Handle) == 0;
    return ::close(Handle) == 0 && Ok;
}
