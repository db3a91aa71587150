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

// The identity of the file at Path, following symbolic links; empty when nothing is there.
std::optional<TFileIdentity> GetFileIdentity(const std::filesystem::path& Path);

// Makes a rename or creation inside the folder durable.
[[nodiscard]] bool SyncDirectory(const std::filesystem::path& Folder);
