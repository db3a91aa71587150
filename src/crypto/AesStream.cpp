#include <algorithm>
#include <cstring>
#include <limits>
#include <typeinfo>

#include "crypto/Aes.h"
#include "platform/files/FileStream.h"
#include "platform/files/MemoryStream.h"
#include "platform/keystate/KeyState.h"
#include "util/SecretBytes.h"
#include "util/Stream.h"

namespace {

// Signed, as the stream positions and counts it is used with.
constexpr int64_t BlockSize = AesBlockSize;
// Blocks read, transformed and then written one by one per round of the loops.
constexpr int64_t BatchBlocks = 64;
// The round's plain and cipher blocks, aligned for the cipher's loads and wiped when the loop ends
// however it ends.
struct alignas(16) TBatchBlocks
{
    uint8_t Bytes[BatchBlocks * BlockSize];
};
using TBatch = TWiped<TBatchBlocks>;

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

enum TBlockResult { brDone, brFailed, brEscape };

// The full blocks of either direction, after the count rule. A round reads up to BatchBlocks blocks in
// one read and transforms them together, then writes, reports and tests Escape block by block exactly
// as a loop of single blocks would: before each report, and at every stop, the source is put back to
// just behind the block at hand, so that no one sees the read-ahead. Count keeps what is left.
template <typename TSource, typename TDest>
TBlockResult TransformFullBlocks(TSource& Source, TDest& Dest, int64_t& Count, const TAesCipher& Cipher,
                                 const TProgressProc& Progress)
{
    const bool Reporting = static_cast<bool>(Progress);
    const TKeyStateSource& Keys = CurrentKeyStateSource(); // IsKeyDown without its two calls
    TBatch InputBatch;
    TBatch OutputBatch;
    uint8_t* Input = InputBatch.Value().Bytes;
    uint8_t* Output = OutputBatch.Value().Bytes;
    while (Count >= BlockSize) {
        const int64_t Wanted = std::min(Count / BlockSize, BatchBlocks) * BlockSize;
        const int64_t Start = Source.GetPosition();
        const int64_t Got = Source.Read(Input, Wanted);
        const int64_t Blocks = std::max<int64_t>(Got, 0) / BlockSize;
        Cipher.Transform(Input, Output, static_cast<size_t>(Blocks));
        for (int64_t Block = 0; Block < Blocks; ++Block) {
            const int64_t Behind = Start + BlockSize * (Block + 1);
            if (Dest.Write(Output + BlockSize * Block, BlockSize) != BlockSize) {
                Source.SetPosition(Behind);
                return brFailed;
            }
            Count -= BlockSize;
            if (Reporting) {
                Source.SetPosition(Behind);
                Progress(Source);
            }
            if (Keys && Keys(VK_ESCAPE)) {
                Source.SetPosition(Behind);
                return brEscape;
            }
        }
        if (Got != Wanted) {
            // A short read: the source stands behind what it gave, as after a short single read.
            Source.SetPosition(Start + std::max<int64_t>(Got, 0));
            return brFailed;
        }
        if (Reporting)
            Source.SetPosition(Start + Got);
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
    TAesCipher Cipher;
    Cipher.SetEncryptKey(Key);
    Count = ApplyCountRule(Source, Count);
    if (Count <= 0)
        return true;

    const TBlockResult FullBlocks = WithStreamTypes(Source, Dest, [&](auto& TypedSource, auto& TypedDest) {
        return TransformFullBlocks(TypedSource, TypedDest, Count, Cipher, Progress);
    });
    if (FullBlocks != brDone)
        return false;
    if (Count > 0) {
        // The final short block is zero-filled; no progress report or Escape test follows it.
        TWiped<TAesBlock> Input;
        TWiped<TAesBlock> Output;
        if (Source.Read(Input.Value().data(), Count) != Count)
            return false;
        std::memset(Input.Value().data() + Count, 0, static_cast<size_t>(BlockSize - Count));
        Cipher.Transform(Input.Value().data(), Output.Value().data(), 1);
        if (Dest.Write(Output.Value().data(), BlockSize) != BlockSize)
            return false;
    }
    return true;
}

bool AesDecryptStream(TStream& Source, const TAesKey128& Key, TStream& Dest, int64_t Count,
                      const TProgressProc& Progress)
{
    TAesCipher Cipher;
    Cipher.SetDecryptKey(Key);
    Count = ApplyCountRule(Source, Count);
    if (Count <= 0)
        return true;
    if (Count % BlockSize != 0)
        return false;

    // Escape ends decryption early but successfully: the text so far is shown.
    return WithStreamTypes(Source, Dest, [&](auto& TypedSource, auto& TypedDest) {
               return TransformFullBlocks(TypedSource, TypedDest, Count, Cipher, Progress);
           }) != brFailed;
}
