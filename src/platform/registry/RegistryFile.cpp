#include "platform/registry/RegistryFile.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/files/AtomicFile.h"
#include "platform/files/FileDescriptor.h"
#include "platform/registry/HiveSnapshot.h"
#include "platform/registry/RegistryText.h"

namespace fs = std::filesystem;

namespace {

// Long enough for another writer to finish its save (a hive is at most 1 MiB, synced to a disk that may
// be busy); short enough that a lock held by a stuck process does not hold up the program's exit. The
// write is then given up, as any failed write is.
constexpr std::chrono::milliseconds LockWait{2000};
// Once the lock could not be had, the saves that follow soon after (exit makes two) try only once.
constexpr std::chrono::seconds StuckLockMemory{10};
constexpr std::chrono::milliseconds LockPoll{10};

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
    using TClock = std::chrono::steady_clock;
    static std::optional<TClock::time_point> LastGivenUp;
    const auto Now = TClock::now();
    const bool RecentlyStuck = LastGivenUp && Now - *LastGivenUp < StuckLockMemory;
    const auto Deadline = RecentlyStuck ? Now : Now + LockWait;
    while (RetryOnInterrupt([&] { return ::flock(Fd, LOCK_EX | LOCK_NB); }) != 0) {
        if (errno != EWOULDBLOCK)
            return false;
        if (TClock::now() >= Deadline) {
            LastGivenUp = TClock::now();
            return false;
        }
        std::this_thread::sleep_for(LockPoll);
    }
    LastGivenUp.reset();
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

// The hive stays private to the user, whatever mode an earlier file had. False when the new file did not
// take the name, or when the folder's sync failed and the new name may not survive a crash.
bool ReplaceFile(const fs::path& Path, const std::string& Bytes)
{
    try {
        // Private from the moment it is created, not only once it has its mode.
        TAtomicFileWriter Writer(Path, true, 0600);
        Writer.Stream().SetMode(0600);
        Writer.Stream().WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
        return Writer.Commit();
    } catch (const EStreamError&) {
        return false;
    }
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

std::shared_ptr<const THive> LoadHiveFile(const fs::path& Path, std::string_view RootName)
{
    return CurrentHiveFile(Path, RootName).Hive;
}

bool UpdateHiveFile(const fs::path& Path, std::string_view RootName, const std::function<bool(THive&)>& Change,
                    std::shared_ptr<const THive>* Result)
{
    if (Path.empty() || !MakeFolders(Path.parent_path()))
        return false;
    const fs::path LockPath = Path.string() + ".lock";
    TFileDescriptor Lock(::open(LockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!Lock.Valid() || !LockExclusive(Lock.Get()))
        return false;

    const THiveSnapshot Old = CurrentHiveFile(Path, RootName);
    if (Old.State == THiveFileState::hsUnreadable || Old.ReadOnly)
        return false;
    auto Hive = std::make_shared<THive>(*Old.Hive);
    if (!Change(*Hive))
        return false;
    std::string New = SerializeHive(*Hive, RootName);
    if (New.size() > static_cast<size_t>(MaxHiveFileSize))
        return false; // it would not be read back
    const bool Damaged = Old.State == THiveFileState::hsDamaged;
    if (Damaged && !MoveAside(Path))
        return false;
    if (Damaged || Old.State != THiveFileState::hsRead || New != *Old.Text) {
        if (!ReplaceFile(Path, New))
            return false;
        RememberHiveFile(Path, Hive, std::move(New));
    }
    if (Result)
        *Result = std::move(Hive);
    return true;
}
