/*
 * Moves and closes an owned descriptor. The source is set to -1 in the same step, so no two
 * objects come to close one number.
 */
#include "platform/files/FileDescriptor.h"

#include <unistd.h>
#include <utility>

TFileDescriptor::TFileDescriptor(TFileDescriptor&& Other) noexcept : FDescriptor(std::exchange(Other.FDescriptor, -1))
{
}

TFileDescriptor& TFileDescriptor::operator=(TFileDescriptor&& Other) noexcept
{
    if (this != &Other) {
        (void)Close();
        FDescriptor = std::exchange(Other.FDescriptor, -1);
    }
    return *this;
}

bool TFileDescriptor::Close() noexcept
{
    const int Descriptor = std::exchange(FDescriptor, -1);
    return Descriptor < 0 || ::close(Descriptor) == 0;
}
