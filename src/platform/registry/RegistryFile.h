#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/registry/Registry.h"
#include "platform/registry/RegistryHive.h"

// Where and how the hive files live on disk.

// kelbraxo/registry.reg under XDG_CONFIG_HOME (user) or the first XDG_CONFIG_DIRS entry (machine);
// empty for a root that has no hive.
std::filesystem::path HiveFilePath(HKEY Root);
// Section prefix inside the file ("HKEY_CURRENT_USER").
std::string_view HiveRootName(HKEY Root);

// The hive as it is on disk now. Missing, unreadable and damaged files read as empty.
THive LoadHiveFile(const std::filesystem::path& Path, std::string_view RootName);

// Applies Change to the hive as it is on disk, under an exclusive lock, and replaces the file atomically.
// A file that does not parse is first moved aside to <name>.damaged-<time>. False, with nothing written,
// when the folder or file cannot be written or Change returns false; Result then stays untouched.
bool UpdateHiveFile(const std::filesystem::path& Path, std::string_view RootName,
                    const std::function<bool(THive&)>& Change, THive* Result);
