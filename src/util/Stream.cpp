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

int64_t TStream::SeekTarget(int64_t Offset, TSeekOrigin Origin, int64_t Position, int64_t Size)
{
    int64_t Base = 0;
    if (Origin == soCurrent)
        Base = Position;
    else if (Origin == soEnd)
        Base = Size;
    if (Base + Offset < 0)
        throw EStreamError("seek before the start of a stream");
    return Base + Offset;
}
