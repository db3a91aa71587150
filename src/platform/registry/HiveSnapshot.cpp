/*
 * Turns a hive path into a shared, parsed snapshot and keeps recent ones in a small cache.
 * CurrentHiveFile opens and stats the file first, then takes CacheLock and returns the cached
 * snapshot if the stat data match; otherwise it reads, parses and keeps the result.
 * RememberHiveFile fills the same cache from content already in memory, without a parse. Snapshots
 * share their hive and text through pointers to const, so a copy handed out earlier stays valid
 * after its entry is replaced.
 */
#include "platform/registry/HiveSnapshot.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/FileDescriptor.h"
#include "platform/registry/RegistryText.h"

namespace fs = std::filesystem;

namespace {

struct TParsedFile
{
    TFileDescriptor File; // held open: while it is, no other file can have this device and inode
    struct stat Info
    {
    };
    THiveSnapshot Snapshot;
};

// The program has two hives; tests point the roots at many folders one after another.
constexpr size_t MaxKnownFiles = 4;

// Guards the map below. It is held through reading and parsing too, so two threads asking for the
// same changed file do not both parse it.
std::mutex CacheLock;
std::map<fs::path, TParsedFile>& Cache()
{
    static std::map<fs::path, TParsedFile> Files;
    return Files;
}

void Keep(std::map<fs::path, TParsedFile>& Files, const fs::path& Path, TParsedFile Parsed)
{
    // Replacing a known path needs no room. For a fifth path, the entry that sorts first is
    // erased, which also closes its descriptor.
    if (Files.size() >= MaxKnownFiles && !Files.contains(Path))
        Files.erase(Files.begin());
    Files[Path] = std::move(Parsed);
}

bool SameTime(const timespec& A, const timespec& B)
{
    return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec;
}

bool SameFile(const struct stat& A, const struct stat& B)
{
    // The mode counts as well, because the snapshot's ReadOnly flag is derived from it.
    return A.st_dev == B.st_dev && A.st_ino == B.st_ino && A.st_size == B.st_size && SameTime(A.st_mtim, B.st_mtim) &&
           SameTime(A.st_ctim, B.st_ctim) && A.st_mode == B.st_mode;
}

THiveSnapshot Empty(THiveFileState State, bool ReadOnly = false)
{
    return THiveSnapshot{State, ReadOnly, std::make_shared<const THive>(), std::make_shared<const std::string>()};
}

// The whole file, at most MaxHiveFileSize bytes (it may have grown since it was looked at).
std::optional<std::string> ReadAll(int Descriptor, THiveFileState& State)
{
    std::string Bytes;
    char Buffer[16384];
    while (true) {
        const ssize_t Count = RetryOnInterrupt([&] { return ::read(Descriptor, Buffer, sizeof Buffer); });
        if (Count < 0) {
            State = THiveFileState::hsUnreadable;
            return std::nullopt;
        }
        if (Count == 0)
            return Bytes;
        Bytes.append(Buffer, static_cast<size_t>(Count));
        // Checked after each chunk, so a growing file costs at most one 16 KiB buffer beyond the
        // limit.
        if (Bytes.size() > static_cast<size_t>(MaxHiveFileSize)) {
            State = THiveFileState::hsDamaged;
            return std::nullopt;
        }
    }
}

} // namespace

THiveSnapshot CurrentHiveFile(const fs::path& Path, std::string_view RootName)
{
    if (Path.empty())
        return Empty(THiveFileState::hsMissing);
    // With O_NONBLOCK, opening a FIFO that has no writer returns at once; the type check below
    // then rejects it.
    TFileDescriptor File(::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!File.Valid())
        return Empty(errno == ENOENT ? THiveFileState::hsMissing : THiveFileState::hsUnreadable);
    struct stat Info
    {
    };
    if (::fstat(File.Get(), &Info) != 0)
        return Empty(THiveFileState::hsUnreadable);
    const bool ReadOnly = S_ISREG(Info.st_mode) && (Info.st_mode & S_IWUSR) == 0;
    if (!S_ISREG(Info.st_mode) || Info.st_size > MaxHiveFileSize)
        return Empty(THiveFileState::hsDamaged, ReadOnly);

    const std::lock_guard Guard(CacheLock);
    auto& Files = Cache();
    if (const auto Known = Files.find(Path); Known != Files.end() && SameFile(Known->second.Info, Info))
        return Known->second.Snapshot;

    THiveFileState State = THiveFileState::hsRead;
    const auto Bytes = ReadAll(File.Get(), State);
    if (!Bytes)
        return Empty(State, ReadOnly);
    // Starts out as damaged and is upgraded if the parse succeeds. A file that fails to parse is
    // kept as well, so it is not parsed again until it changes.
    THiveSnapshot Snapshot = Empty(THiveFileState::hsDamaged, ReadOnly);
    if (auto Parsed = ParseHive(*Bytes, RootName)) {
        Snapshot.State = THiveFileState::hsRead;
        Snapshot.Hive = std::make_shared<const THive>(std::move(*Parsed));
        Snapshot.Text = std::make_shared<const std::string>(std::move(*Bytes));
    }
    Keep(Files, Path, TParsedFile{std::move(File), Info, Snapshot});
    return Snapshot;
}

void RememberHiveFile(const fs::path& Path, std::shared_ptr<const THive> Hive, std::string Text)
{
    TFileDescriptor File(::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat Info
    {
    };
    const std::lock_guard Guard(CacheLock);
    auto& Files = Cache();
    // If the file cannot be opened or its size differs from Text, the name no longer holds what
    // was written. Dropping the entry makes the next look read the file itself.
    if (!File.Valid() || ::fstat(File.Get(), &Info) != 0 || !S_ISREG(Info.st_mode) ||
        Info.st_size != static_cast<off_t>(Text.size())) {
        Files.erase(Path);
        return;
    }
    const bool ReadOnly = (Info.st_mode & S_IWUSR) == 0;
    THiveSnapshot Snapshot{THiveFileState::hsRead, ReadOnly, std::move(Hive),
                           std::make_shared<const std::string>(std::move(Text))};
    Keep(Files, Path, TParsedFile{std::move(File), Info, std::move(Snapshot)});
}
