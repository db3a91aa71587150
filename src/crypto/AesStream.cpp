#include <algorithm>
#include <cstring>
#include <limits>

#include "crypto/Aes.h"
#include "platform/KeyState.h"
#include "platform/Stream.h"

namespace {

using TBlockFunction = void (*)(const TAesBlock&, const TAesKeySchedule&, TAesBlock&);

bool FitsInt32(int64_t Value)
{
    return Value >= std::numeric_limits<int32_t>::min() && Value <= std::numeric_limits<int32_t>::max();
}

// Count 0 takes the whole source from its start; any other count is cut to what remains, and both
// must fit 32 bits.
int64_t ApplyCountRule(TStream& Source, int64_t Count)
{
    if (Count == 0) {
        Source.SetPosition(0);
        return Source.GetSize();
    }
    const int64_t Remaining = Source.GetSize() - Source.GetPosition();
    if (!FitsInt32(Count) || !FitsInt32(Remaining))
        throw ERangeError("block transform count out of range");
    return std::min(Count, Remaining);
}

TBlockFunction EncryptFunction()
{
    return AesHardwareAllowed() ? &AesHardwareEncryptBlock : &AesEncryptBlock;
}

TBlockFunction DecryptFunction()
{
    return AesHardwareAllowed() ? &AesHardwareDecryptBlock : &AesDecryptBlock;
}

} // namespace

bool AesEncryptStream(TStream& Source, const TAesKey128& Key, TStream& Dest, int64_t Count,
                      const TProgressProc& Progress)
{
    TAesKeySchedule Schedule;
    AesExpandEncryptKey(Key, Schedule);
    const TBlockFunction Encrypt = EncryptFunction();
    Count = ApplyCountRule(Source, Count);
    if (Count <= 0)
        return true;

    TAesBlock Input;
    TAesBlock Output;
    while (Count >= 16) {
        if (Source.Read(Input.data(), 16) != 16)
            return false;
        Encrypt(Input, Schedule, Output);
        if (Dest.Write(Output.data(), 16) != 16)
            return false;
        Count -= 16;
        if (Progress)
            Progress(Source);
        if (IsKeyDown(VK_ESCAPE))
            return false;
    }
    if (Count > 0) {
        // The final short block is zero-filled; no progress report or Escape test follows it.
        if (Source.Read(Input.data(), Count) != Count)
            return false;
        std::memset(Input.data() + Count, 0, static_cast<size_t>(16 - Count));
        Encrypt(Input, Schedule, Output);
        if (Dest.Write(Output.data(), 16) != 16)
            return false;
    }
    return true;
}

bool AesDecryptStream(TStream& Source, const TAesKey128& Key, TStream& Dest, int64_t Count,
                      const TProgressProc& Progress)
{
    TAesKeySchedule Schedule;
    AesExpandDecryptKey(Key, Schedule);
    const TBlockFunction Decrypt = DecryptFunction();
    Count = ApplyCountRule(Source, Count);
    if (Count <= 0)
        return true;
    if (Count % 16 != 0)
        return false;

    TAesBlock Input;
    TAesBlock Output;
    while (Count >= 16) {
        if (Source.Read(Input.data(), 16) != 16)
            return false;
        Decrypt(Input, Schedule, Output);
        if (Dest.Write(Output.data(), 16) != 16)
            return false;
        Count -= 16;
        if (Progress)
            Progress(Source);
        // Escape ends decryption early but successfully: the text so far is shown.
        if (IsKeyDown(VK_ESCAPE))
            return true;
    }
    return true;
}
