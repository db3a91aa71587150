/*
 * Derives container names through ChangeFileExt and recognises a container's format from its
 * leading bytes alone.
 */
#include "crypto/ContainerFormat.h"

#include <algorithm>
#include <iterator>

#include "util/Utils.h"

String ContainerPathFor(const String& TextPath)
{
    // The - 1 drops the array's closing zero, which the iterator pair would otherwise copy into
    // the name.
    return ChangeFileExt(TextPath, String(std::begin(ContainerExtension), std::end(ContainerExtension) - 1));
}

std::string ContainerPathFor(const std::string& TextPath)
{
    return ChangeFileExt(TextPath, ContainerExtension);
}

int ContainerFormatOf(const uint8_t* Head, std::size_t Size)
{
    // Tested first: 7 bytes cover the magic (0..2) and either tag (3..6), so a shorter Head is
    // never read.
    if (Size < ContainerMarkSize || !std::equal(std::begin(Format1::Magic), std::end(Format1::Magic), Head))
        return 0;
    const uint8_t* Tag = Head + Format1::TagOffset;
    if (std::equal(std::begin(Format1::Tag), std::end(Format1::Tag), Tag))
        return 1;
    if (std::equal(std::begin(Format2::Tag), std::end(Format2::Tag), Tag))
        return 2;
    return 0;
}
