#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The user's private folder for the program's runtime files: $XDG_RUNTIME_DIR when it is an absolute
// folder owned by this user and closed to everybody else; otherwise /tmp/kelbraxo-<uid>, created with
// mode 0700 and used only when it is a real folder (no link) owned by this user. None when neither holds.
std::optional<std::filesystem::path> UserRuntimeFolder();

// The single-instance mutex: an exclusive flock on <Name>.lock in the user's runtime folder. The lock
// lasts while the object lives; the kernel drops it when the process ends however it ends, so a crash
// leaves no stale lock. The descriptor is not inherited by child processes.
class TInstanceLock
{
public:
    explicit TInstanceLock(const std::string& Name);
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // True only when another process holds the lock. Any other failure (no runtime folder, a lock file
    // that cannot be opened) counts as being the first instance, as a failing named mutex would.
    bool AlreadyExists() const { return FAlreadyExists; }
    bool Held() const { return FDescriptor >= 0; }

private:
    int FDescriptor = -1;
    bool FAlreadyExists = false;
};
