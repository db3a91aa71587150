#include <algorithm>
#include <cstring>
#include <limits>
#include <typeinfo>

#include "crypto/Aes.h"
#include "platform/files/FileStream.h"
#include "platform/files/MemoryStream.h"
#include "platform/files/Stream.h"
#include "platform/keystate/KeyState.h"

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

// The full blocks of encryption, after the count rule. False when a block could not be moved or Escape
// stopped the loop; Count then holds what was left.
template <typename TSource, typename TDest>
bool EncryptFullBlocks(TSource& Source, TDest& Dest, int64_t& Count, const TAesKeySchedule& Schedule,
                       TBlockFunction Encrypt, const TProgressProc& Progress)
{
    const bool Reporting = static_cast<bool>(Progress);
    TAesBlock Input;
    TAesBlock Output;
    while (Count >= 16) {
        if (Source.Read(Input.data(), 16) != 16)
            return false;
        Encrypt(Input, Schedule, Output);
        if (Dest.Write(Output.data(), 16) != 16)
            return false;
        Count -= 16;
        if (Reporting)
            Progress(Source);
        if (IsKeyDown(VK_ESCAPE))
            return false;
    }
    return true;
}

enum TBlockResult { brDone, brFailed, brEscape };

template <typename TSource, typename TDest>
TBlockResult DecryptFullBlocks(TSource& Source, TDest& Dest, int64_t Count, const TAesKeySchedule& Schedule,
                               TBlockFunction Decrypt, const TProgressProc& Progress)
{
    const bool Reporting = static_cast<bool>(Progress);
    TAesBlock Input;
    TAesBlock Output;
    while (Count >= 16) {
        if (Source.Read(Input.data(), 16) != 16)
            return brFailed;
        Decrypt(Input, Schedule, Output);
        if (Dest.Write(Output.data(), 16) != 16)
            return brFailed;
        Count -= 16;
        if (Reporting)
            Progress(Source);
        if (IsKeyDown(VK_ESCAPE))
            return brEscape;
    }
    return brDone;
}

// Calls Loop with the streams as their own types where they are exactly a file or memory stream, so
// that the per-block reads and writes are the streams' in-line paths; any other stream, derived ones
// included, goes through its virtual functions. The reads and writes are the same either way.
template <typename TLoop> auto WithStreamTypes(TStream& Source, TStream& Dest, TLoop Loop)
{
    const std::type_info& SourceType = typeid(Source);
    const std::type_info& DestType = typeid(Dest);
    if (SourceType == typeid(TFileStream) && DestType == typeid(TFileStream))
        return Loop(static_cast<TFileStream&>(Source), static_cast<TFileStream&>(Dest));
    if (SourceType == typeid(TFileStream) && DestType == typeid(TMemoryStream))
        return Loop(static_cast<TFileStream&>(Source), static_cast<TMemoryStream&>(Dest));
    if (SourceType == typeid(TMemoryStream) && DestType == typeid(TMemoryStream))
        return Loop(static_cast<TMemoryStream&>(Source), static_cast<TMemoryStream&>(Dest));
    return Loop(Source, Dest);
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

    const bool FullBlocksDone = WithStreamTypes(Source, Dest, [&](auto& TypedSource, auto& TypedDest) {
        return EncryptFullBlocks(TypedSource, TypedDest, Count, Schedule, Encrypt, Progress);
    });
    if (!FullBlocksDone)
        return false;
    if (Count > 0) {
        // The final short block is zero-filled; no progress report or Escape test follows it.
        TAesBlock Input;
        TAesBlock Output;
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

    // Escape ends decryption early but successfully: the text so far is shown.
    return WithStreamTypes(Source, Dest, [&](auto& TypedSource, auto& TypedDest) {
               return DecryptFullBlocks(TypedSource, TypedDest, Count, Schedule, Decrypt, Progress);
           }) != brFailed;
}
