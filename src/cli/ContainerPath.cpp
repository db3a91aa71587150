#include "cli/ContainerPath.h"

#include <filesystem>

std::string ContainerPathFor(const std::string& TextPath)
{
    std::filesystem::path Path(TextPath);
    Path.replace_extension(ContainerExtension);
    return Path.string();
}
