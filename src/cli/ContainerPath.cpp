#include "cli/ContainerPath.h"

#include "util/Utils.h"

std::string ContainerPathFor(const std::string& TextPath)
{
    return ChangeFileExt(TextPath, std::string(ContainerExtension));
}
