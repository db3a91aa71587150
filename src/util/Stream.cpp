/*
 * Turns a short read or write into an EStreamError; a count of zero or less does nothing, and
 * bytes already moved stay moved.
 */
#include "util/Stream.h"

void TStream::ReadBuffer(void* Buffer, int64_t Count)
{
    if (Count > 0 && Read(Buffer, Count) != Count)
        throw EStreamError("stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count)
{
    if (Count > 0 && Write(Buffer, Count) != Count)
        throw EStreamError("stream write error");
}

void TStream::RaiseSeekBeforeStart()
{
    throw EStreamError("seek before the start of a stream");
}
