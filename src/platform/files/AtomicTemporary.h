#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

// The hidden temporary names under which a file is written, or briefly placed, before it replaces its
// target: ".<target>.kelbraxo-<process id>-<unique>.tmp". The marker tells the program's own temporaries
// from anything else, and the process id tells whether the process that made one is still there.

// A fresh temporary name beside Target for this process; a target name near the file system's limit gets
// a short one, so that every name that fits can be written.
std::filesystem::path TemporaryNameFor(const std::filesystem::path& Target);

// The process id in a name of that form; nothing for any other name.
std::optional<pid_t> TemporaryOwner(const std::string& Name);

// Removes the temporaries in Folder that a process of this user left behind when it was killed (between
// placing its file under the temporary name and giving it the target's name, or while it wrote under a
// temporary name). Only regular files of this program's form and of this user go, and only when their
// process is gone and no process holds their lock. Each folder is looked through once per process.
void RemoveStaleTemporaries(const std::filesystem::path& Folder);
