#include "platform/registry/RegistryFile.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Larger files are not a hive this program wrote; they are treated like damaged ones.
constexpr off_t MaxHiveSize = 64 * 1024 * 1024;

class TFd
{
public:
    explicit TFd(int Fd = -1) : FFd(Fd) {}
    ~TFd() { Close(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;

    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }
    bool Close()
    {
        const int Fd = FFd;
        FFd = -1;
        return Fd < 0 || ::close(Fd) == 0;
    }

private:
    int FFd;
};

enum class TReadState { rsMissing, rsRead, rsDamaged, rsUnreadable };

TReadState ReadWholeFile(const fs::path& Path, std::string& Bytes)
{
    Bytes.clear();
    // Non-blocking: a FIFO or device in the hive's place is found damaged instead of waited on.
    TFd File(::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!File.Valid())
        return errno == ENOENT ? TReadState::rsMissing : TReadState::rsUnreadable;
    struct stat Info
    {
    };
    if (::fstat(File.Get(), &Info) != 0)
        return TReadState::rsUnreadable;
    if (!S_ISREG(Info.st_mode) || Info.st_size > MaxHiveSize)
        return TReadState::rsDamaged;
    char Buffer[16384];
    while (true) {
        const ssize_t Count = ::read(File.Get(), Buffer, sizeof Buffer);
        if (Count < 0 && errno == EINTR)
            continue;
        if (Count < 0)
            return TReadState::rsUnreadable;
        if (Count == 0)
            return TReadState::rsRead;
        Bytes.append(Buffer, static_cast<size_t>(Count));
        if (Bytes.size() > static_cast<size_t>(MaxHiveSize))
            return TReadState::rsDamaged;
    }
}

bool WriteAll(int Fd, const std::string& Bytes)
{
    size_t Done = 0;
    while (Done < Bytes.size()) {
        const ssize_t Count = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
        if (Count < 0 && errno == EINTR)
            continue;
        if (Count <= 0)
            return false;
        Done += static_cast<size_t>(Count);
    }
    return true;
}

// Creates the folder and missing parents, new ones private to the user.
bool MakeFolders(const fs::path& Folder)
{
    fs::path Current;
    for (const auto& Part : Folder) {
        Current /= Part;
        if (::mkdir(Current.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat Info
    {
    };
    return ::stat(Folder.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

bool LockExclusive(int Fd)
{
    while (::flock(Fd, LOCK_EX) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

// Keeps what a person might still recover: the damaged file gets a new name beside the old one.
bool MoveAside(const fs::path& Path)
{
    const std::time_t Now = std::time(nullptr);
    std::tm Local{};
    localtime_r(&Now, &Local);
    char Stamp[32];
    std::strftime(Stamp, sizeof Stamp, "%Y%m%d-%H%M%S", &Local);
    const std::string Base = Path.string() + ".damaged-" + Stamp;
    for (int Attempt = 0; Attempt < 1000; ++Attempt) {
        const std::string Target = Attempt == 0 ? Base : Base + "-" + std::to_string(Attempt);
        struct stat Info
        {
        };
        if (::lstat(Target.c_str(), &Info) == 0)
            continue;
        return ::rename(Path.c_str(), Target.c_str()) == 0;
    }
    return false;
}

bool SyncFolder(const fs::path& Folder)
{
    TFd Dir(::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return Dir.Valid() && ::fsync(Dir.Get()) == 0;
}

bool ReplaceFile(const fs::path& Path, const std::string& Bytes)
{
    const fs::path Temp = Path.string() + ".tmp";
    TFd File(::open(Temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!File.Valid())
        return false;
    const bool Written = ::fchmod(File.Get(), 0600) == 0 && WriteAll(File.Get(), Bytes) && ::fsync(File.Get()) == 0;
    if (!File.Close() || !Written || ::rename(Temp.c_str(), Path.c_str()) != 0) {
        ::unlink(Temp.c_str());
        return false;
    }
    SyncFolder(Path.parent_path());
    return true;
}

fs::path EnvFolder(const char* Name)
{
    const char* Value = std::getenv(Name);
    if (!Value || !*Value)
        return {};
    fs::path Folder(Value);
    return Folder.is_absolute() ? Folder : fs::path();
}

fs::path UserConfigFolder()
{
    if (auto Folder = EnvFolder("XDG_CONFIG_HOME"); !Folder.empty())
        return Folder;
    if (auto Home = EnvFolder("HOME"); !Home.empty())
        return Home / ".config";
    if (const passwd* Entry = ::getpwuid(::getuid()); Entry && Entry->pw_dir && *Entry->pw_dir)
        return fs::path(Entry->pw_dir) / ".config";
    return {};
}

fs::path MachineConfigFolder()
{
    if (const char* Dirs = std::getenv("XDG_CONFIG_DIRS")) {
        const std::string List(Dirs);
        const fs::path First = List.substr(0, List.find(':'));
        if (First.is_absolute())
            return First;
    }
    return "/etc/xdg";
}

} // namespace

fs::path HiveFilePath(HKEY Root)
{
    fs::path Folder;
    if (Root == HKEY_CURRENT_USER)
        Folder = UserConfigFolder();
    else if (Root == HKEY_LOCAL_MACHINE)
        Folder = MachineConfigFolder();
    return Folder.empty() ? fs::path() : Folder / "kelbraxo" / "registry.reg";
}

std::string_view HiveRootName(HKEY Root)
{
    return Root == HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

THive LoadHiveFile(const fs::path& Path, std::string_view RootName)
{
    std::string Bytes;
    if (Path.empty() || ReadWholeFile(Path, Bytes) != TReadState::rsRead)
        return THive();
    auto Hive = THive::Parse(Bytes, RootName);
    return Hive ? std::move(*Hive) : THive();
}

bool UpdateHiveFile(const fs::path& Path, std::string_view RootName, const std::function<bool(THive&)>& Change,
                    THive* Result)
{
    if (Path.empty() || !MakeFolders(Path.parent_path()))
        return false;
    const fs::path LockPath = Path.string() + ".lock";
    TFd Lock(::open(LockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!Lock.Valid() || !LockExclusive(Lock.Get()))
        return false;

    std::string Old;
    THive Hive;
    const TReadState State = ReadWholeFile(Path, Old);
    if (State == TReadState::rsUnreadable)
        return false;
    bool Damaged = State == TReadState::rsDamaged;
    if (State == TReadState::rsRead) {
        if (auto Parsed = THive::Parse(Old, RootName))
            Hive = std::move(*Parsed);
        else
            Damaged = true;
    }
    if (!Change(Hive))
        return false;
    if (Damaged && !MoveAside(Path))
        return false;

    const std::string New = Hive.Serialize(RootName);
    if (Damaged || State != TReadState::rsRead || New != Old)
        if (!ReplaceFile(Path, New))
            return false;
    if (Result)
        *Result = std::move(Hive);
    return true;
}
