#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/registry/RegistryHive.h"

// A hive file as it is on disk now, parsed at most once per change of the file within this process.
// Start-up and exit open many accessors one after another; each would otherwise read and parse the
// whole file again (about 10 ms for a hive at the size limit, several times over: see bench_registry).

// Larger files are not a hive this program wrote (it keeps a handful of values): they count as damaged.
inline constexpr long MaxHiveFileSize = 1024 * 1024;

enum class THiveFileState { hsMissing, hsRead, hsDamaged, hsUnreadable };

struct THiveSnapshot
{
    THiveFileState State = THiveFileState::hsMissing;
    // A regular file whose owner may not write it: the user made it read-only, so it is never replaced.
    bool ReadOnly = false;
    std::shared_ptr<const THive> Hive;       // never null; empty unless State is hsRead
    std::shared_ptr<const std::string> Text; // never null; the file's bytes when State is hsRead
};

// Looks at the file's identity (device, inode, size, change and modification times) and parses it
// only when that differs from the file parsed last. The parsed file stays open meanwhile, so its
// inode cannot pass to another file and be mistaken for it. A FIFO, folder or device in the file's
// place is damaged without being waited on.
THiveSnapshot CurrentHiveFile(const std::filesystem::path& Path, std::string_view RootName);

// Records what this process has just written to Path (called under the hive's lock, after the new
// file took the name), so that the next look needs no parse.
void RememberHiveFile(const std::filesystem::path& Path, std::shared_ptr<const THive> Hive, std::string Text);
