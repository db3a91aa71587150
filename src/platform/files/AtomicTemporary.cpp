/*
 * Makes the hidden names under which files are written before they take their target's name, and
 * removes those that killed processes left behind. TemporaryNameFor puts the process id into the
 * name, and TemporaryOwner reads it back under strict rules. RemoveStaleTemporaries walks a folder
 * and hands each candidate to RemoveIfStale, which deletes it only when the name, the process, the
 * file's owner and the lock all agree. Failures during this cleanup are passed over silently.
 */
#include "platform/files/AtomicTemporary.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <mutex>
#include <set>
#include <system_error>
#include <tuple>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/FileDescriptor.h"
#include "platform/files/FileSystem.h"

namespace {

constexpr char Marker[] = ".kelbraxo-";
constexpr char Ending[] = ".tmp";

// Joins marker, process id, a dash, a hex counter, 24 bits of clock ticks and the ending. Process
// 4321 with counter 0 and tick bits 0xab12 gives ".kelbraxo-4321-000ab12.tmp". TemporaryOwner
// parses this layout, so the two must change together.
std::string UniqueSuffix()
{
    static std::atomic<unsigned> Counter{0};
    const auto Ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    char Text[80];
    std::snprintf(Text, sizeof Text, "%s%d-%x%06llx%s", Marker, static_cast<int>(::getpid()), Counter++,
                  static_cast<unsigned long long>(Ticks) & 0xFFFFFFu, Ending);
    return Text;
}

// An empty range gives false, so a name lacking its digits is rejected. When no foreign character
// is found, npos is above To and the test holds.
bool AllOf(const std::string& Text, std::size_t From, std::size_t To, const char* Allowed)
{
    return From < To && Text.find_first_not_of(Allowed, From) >= To;
}

// Signal 0 delivers nothing and only probes. EPERM means that the process exists under another
// user, so only ESRCH counts as gone. Ids of 0 and below would address process groups.
bool ProcessIsGone(pid_t Owner)
{
    return Owner > 0 && ::kill(Owner, 0) != 0 && errno == ESRCH;
}

// Removes one leftover whose process is gone; whatever is not plainly such a leftover stays.
void RemoveIfStale(int FolderHandle, const char* Name)
{
    const std::optional<pid_t> Owner = TemporaryOwner(Name);
    if (!Owner || *Owner == ::getpid() || !ProcessIsGone(*Owner))
        return;
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a FIFO from blocking the open.
    const TFileDescriptor File(::openat(FolderHandle, Name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!File.Valid())
        return;
    struct stat Opened
    {
    };
    struct stat Named
    {
    };
    // A writer holds its temporary's lock until the file has its final name, also in another process
    // namespace or on another machine that shares the folder.
    if (::fstat(File.Get(), &Opened) != 0 || !S_ISREG(Opened.st_mode) || Opened.st_uid != ::geteuid() ||
        ::flock(File.Get(), LOCK_EX | LOCK_NB) != 0)
        return;
    // The name may have passed to another file since the open, so it is removed only while it
    // still refers to the locked one.
    if (::fstatat(FolderHandle, Name, &Named, AT_SYMLINK_NOFOLLOW) == 0 && Named.st_dev == Opened.st_dev &&
        Named.st_ino == Opened.st_ino)
        (void)::unlinkat(FolderHandle, Name, 0);
}

// True the first time a folder is named in this process; by its name too, since a folder removed and
// made again may get the same identity.
bool FirstVisit(const std::filesystem::path& Name, const struct stat& Folder)
{
    static std::mutex Lock;
    static std::set<std::tuple<dev_t, ino_t, std::string>> Visited;
    std::error_code Error;
    const std::lock_guard<std::mutex> Hold(Lock);
    return Visited.insert({Folder.st_dev, Folder.st_ino, std::filesystem::absolute(Name, Error).native()}).second;
}

} // namespace

std::filesystem::path TemporaryNameFor(const std::filesystem::path& Target)
{
    const std::string Suffix = UniqueSuffix();
    std::string Name = "." + Target.filename().native() + Suffix;
    // The short form keeps the leading dot and the marker, so TemporaryOwner still recognises it.
    if (Name.size() > NAME_MAX)
        Name = ".vyk" + Suffix;
    return Target.parent_path() / Name;
}

std::optional<pid_t> TemporaryOwner(const std::string& Name)
{
    const std::size_t At = Name.rfind(Marker);
    // Wraps around for a name shorter than the ending; the size test that comes first in the next
    // condition keeps such a value from being used.
    const std::size_t EndingAt = Name.size() - (sizeof Ending - 1);
    if (Name.size() < sizeof Ending || Name[0] != '.' || At == std::string::npos || At == 0 ||
        Name.compare(EndingAt, std::string::npos, Ending) != 0)
        return std::nullopt;
    // For ".a.txt.kelbraxo-4321-000ab12.tmp" the marker is at 6, the digits start at 16, the dash
    // is at 20 and the ending at 28, which gives 4321. At most nine digits are accepted, so the
    // number fits a 32-bit pid_t.
    const std::size_t Digits = At + sizeof Marker - 1;
    const std::size_t Dash = Name.find('-', Digits);
    if (Dash == std::string::npos || Dash >= EndingAt || Dash - Digits > 9 ||
        !AllOf(Name, Digits, Dash, "0123456789") || !AllOf(Name, Dash + 1, EndingAt, "0123456789abcdef"))
        return std::nullopt;
    return static_cast<pid_t>(std::stol(Name.substr(Digits, Dash - Digits)));
}

void RemoveStaleTemporaries(const std::filesystem::path& Folder)
{
    const std::filesystem::path Where = Folder.empty() ? std::filesystem::path(".") : Folder;
    TFileDescriptor Handle(::open(Where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat Info
    {
    };
    // FirstVisit comes last, so a folder that could not be opened is not marked as visited and is
    // tried again next time.
    if (!Handle.Valid() || ::fstat(Handle.Get(), &Info) != 0 || !FirstVisit(Where, Info))
        return;
    // fdopendir takes over its descriptor, so it gets a duplicate and Handle stays usable for the
    // calls relative to the folder.
    TFileDescriptor Listed(::fcntl(Handle.Get(), F_DUPFD_CLOEXEC, 0));
    DIR* Entries = Listed.Valid() ? ::fdopendir(Listed.Get()) : nullptr;
    if (Entries == nullptr)
        return;
    (void)Listed.Release(); // the listing owns it now
    while (const dirent* Entry = ::readdir(Entries))
        if (Entry->d_name[0] == '.' && (Entry->d_type == DT_REG || Entry->d_type == DT_UNKNOWN))
            RemoveIfStale(Handle.Get(), Entry->d_name);
    ::closedir(Entries);
}
