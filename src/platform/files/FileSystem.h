#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "util/String.h"

// Paths cross into the file system as UTF-8.
std::filesystem::path PathFromString(const String& Path);
String StringFromPath(const std::filesystem::path& Path);

// True when something other than a folder exists at Path, following symbolic links.
bool FileExists(const std::filesystem::path& Path);
bool DirectoryExists(const std::filesystem::path& Path);
// Removes the file (a link itself, not what it points to); false when it could not be removed.
bool DeleteFile(const std::filesystem::path& Path);
// Creates the folder and any missing parents; true when the folder exists afterwards.
bool ForceDirectories(const std::filesystem::path& Path);

// What tells two names of one file apart from two files: hard links and symbolic links share it.
struct TFileIdentity
{
    uint64_t Device = 0;
    uint64_t Inode = 0;
    bool operator==(const TFileIdentity&) const = default;
};

// Path with every symbolic link resolved, its own last name included; empty when that fails (e.g. a
// link that leads nowhere).
std::optional<std::filesystem::path> FinalPath(const std::filesystem::path& Path);

// The identity of the file at Path, following symbolic links; empty when nothing is there.
std::optional<TFileIdentity> GetFileIdentity(const std::filesystem::path& Path);

enum TFileKind {
    fkMissing, // nothing at the path
    fkUnknown, // the path could not be examined (see TFileStatus::ErrorCode)
    fkRegular,
    fkFolder,
    fkDevice,
    fkFifo,
    fkSocket,
    fkLink, // only when links are not followed
};

// What a file is, and what says whether it changed: identity, size and modification time.
struct TFileStatus
{
    TFileKind Kind = fkMissing;
    int ErrorCode = 0; // why the path could not be examined
    TFileIdentity Identity;
    int64_t Size = 0;
    int64_t Modified = 0;     // nanoseconds since the epoch
    unsigned Permissions = 0; // the mode's permission bits (07777)
    uint64_t LinkCount = 0;   // names of the file (hard links)
};

// Examines Path without opening it, so that nothing blocks on a FIFO or device.
TFileStatus GetFileStatus(const std::filesystem::path& Path, bool FollowLinks = true);
// The same for an open file descriptor.
TFileStatus GetHandleStatus(int Handle);

// Makes a rename or creation inside the folder durable. False only when the folder's data may not
// have reached the disk (an I/O error); file systems that cannot sync a folder count as success.
[[nodiscard]] bool SyncDirectory(const std::filesystem::path& Folder);
