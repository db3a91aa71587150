/*
 * Derives a container's path by changing the text path's extension.
 */
#include "crypto/ContainerFormat.h"

#include <iterator>

#include "util/Utils.h"

String ContainerPathFor(const String& TextPath)
{
    // Minus 1 leaves out the closing zero.
    return ChangeFileExt(TextPath, String(std::begin(ContainerExtension), std::end(ContainerExtension) - 1));
}

std::string ContainerPathFor(const std::string& TextPath)
{
    return ChangeFileExt(TextPath, ContainerExtension);
}
