#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "TempDir.h"

// Sets an environment variable for the lifetime of the object and restores the old value afterwards.
class TScopedEnv
{
public:
    TScopedEnv(std::string Name, const std::string& Value);
    ~TScopedEnv();
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    std::string FName;
    std::optional<std::string> FOldValue;
};

// Points both registry roots at fresh temporary folders, so that tests never touch the real home.
// UserConfig() is XDG_CONFIG_HOME (HKEY_CURRENT_USER), MachineConfig() the first XDG_CONFIG_DIRS entry
// (HKEY_LOCAL_MACHINE).
class TTempHive
{
public:
    TTempHive();

    std::filesystem::path UserConfig() const { return FDir / "user"; }
    std::filesystem::path MachineConfig() const { return FDir / "machine"; }
    // The user's hive file.
    std::filesystem::path UserHiveFile() const { return UserConfig() / "kelbraxo" / "registry.reg"; }
    // Puts Text in the user's hive file, making its folder when missing.
    void WriteUserHive(const std::string& Text) const;

private:
    TTempDir FDir;
    TScopedEnv FUserEnv;
    TScopedEnv FMachineEnv;
};
