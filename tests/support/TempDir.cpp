#include "TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

TTempDir::TTempDir()
{
    std::string Template = (std::filesystem::temp_directory_path() / "kelbraxo-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the string must be writable and holds the
    // real name only after success.
    if (!mkdtemp(Template.data()))
        throw std::runtime_error("cannot create a temporary folder");
    FPath = Template;
}

TTempDir::~TTempDir()
{
    std::error_code Ignored;
    // Tests may leave read-only folders behind; make them writable so that removal succeeds.
    for (auto It = std::filesystem::recursive_directory_iterator(FPath, Ignored);
         It != std::filesystem::recursive_directory_iterator(); It.increment(Ignored))
        std::filesystem::permissions(It->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     Ignored);
    std::filesystem::remove_all(FPath, Ignored);
}

std::filesystem::path TTempDir::WriteFile(std::string_view Name, std::string_view Bytes) const
{
    // Parent folders inside Name are not created.
    auto Path = FPath / Name;
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    if (!Out)
        throw std::runtime_error("cannot write " + Path.string());
    return Path;
}

std::string ReadFileBytes(const std::filesystem::path& Path)
{
    // A file that cannot be opened looks the same as an empty one.
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}
