/*
 * Sets environment variables for the lifetime of an object and restores them afterwards; TTempHive
 * uses this to point the configuration folders into a temporary one.
 */
#include "ScopedEnv.h"

#include <cstdlib>

TScopedEnv::TScopedEnv(std::string Name, const std::string& Value) : FName(std::move(Name))
{
    // FOldValue stays empty when the variable was unset, so the destructor can tell that from an
    // empty value.
    if (const char* Old = std::getenv(FName.c_str()))
        FOldValue = Old;
    setenv(FName.c_str(), Value.c_str(), 1);
}

TScopedEnv::~TScopedEnv()
{
    if (FOldValue)
        setenv(FName.c_str(), FOldValue->c_str(), 1);
    else
        unsetenv(FName.c_str());
}

namespace {
std::filesystem::path MakeDir(const std::filesystem::path& Path)
{
    std::filesystem::create_directories(Path);
    return Path;
}
} // namespace

// FDir has to be declared before both variables, because their initializers use its path.
TTempHive::TTempHive()
    : FUserEnv("XDG_CONFIG_HOME", MakeDir(FDir.Path() / "user").string()),
      FMachineEnv("XDG_CONFIG_DIRS", MakeDir(FDir.Path() / "machine").string())
{
}

void TTempHive::WriteUserHive(const std::string& Text) const
{
    std::filesystem::create_directories(UserHiveFile().parent_path());
    TTempDir Scratch;
    std::filesystem::copy_file(Scratch.WriteFile("hive", Text), UserHiveFile(),
                               std::filesystem::copy_options::overwrite_existing);
}
