/*
 * Builds a container's path from a text file's path by string work alone.
 */
#include "cli/ContainerPath.h"

std::string ContainerPathFor(const std::string& TextPath)
{
    const std::size_t Slash = TextPath.rfind('/');
    const std::size_t NameStart = Slash == std::string::npos ? 0 : Slash + 1;
    const std::size_t Dot = TextPath.rfind('.');
    // In "a.d/b" the dot at 1 lies before NameStart 4, so the result is "a.d/b.vyk".
    if (Dot == std::string::npos || Dot < NameStart)
        return TextPath + ContainerExtension;
    return TextPath.substr(0, Dot) + ContainerExtension;
}
