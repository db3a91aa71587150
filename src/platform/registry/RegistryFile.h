#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/registry/Registry.h"
#include "platform/registry/RegistryHive.h"

// Where and how the hive files live on disk.

// kelbraxo/registry.reg under XDG_CONFIG_HOME (user) or the first XDG_CONFIG_DIRS entry (machine);
// empty for a root that has no hive.
std::filesystem::path HiveFilePath(HKEY Root);
// Section prefix inside the file ("HKEY_CURRENT_USER").
std::string_view HiveRootName(HKEY Root);

// The hive as it is on disk now (parsed again only when the file changed). Missing, unreadable and
// damaged files read as empty.
std::shared_ptr<const THive> LoadHiveFile(const std::filesystem::path& Path, std::string_view RootName);

// Applies Change to the hive as it is on disk, under an exclusive lock, and replaces the file atomically
// (only when its text changes). A file that does not parse is first moved aside to <name>.damaged-<time>.
// False, with the file as it was, when the lock stays taken for two seconds (or at all, shortly after
// that happened), when the file is read-only (its owner may not write it) or unreadable, when Change
// returns false, when the new text would exceed MaxHiveFileSize, or when the folder or file cannot be
// written; and when the new file took the name but its folder could not be synced (it may not survive
// a crash). Result then stays untouched.
bool UpdateHiveFile(const std::filesystem::path& Path, std::string_view RootName,
                    const std::function<bool(THive&)>& Change, std::shared_ptr<const THive>* Result);
