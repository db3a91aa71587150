// Every way a second-format container can be damaged or tampered with, each with its own cause, and
// never a byte of text that was not verified.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sodium.h>

#include "Format2Forge.h"
#include "TempDir.h"
#include "crypto/Format2.h"
#include "crypto/Format2File.h"
#include "crypto/Format2Keys.h"
#include "crypto/Format2Stream.h"
#include "platform/files/FileSystem.h"
#include "platform/files/MemoryStream.h"
#include "util/LittleEndian.h"
#include "util/StringList.h"

namespace {

using namespace Format2;

// The parameters are stored in the header, so a reader built from the password alone stretches at
// this same low cost. The damage table relies on the 1: setting operations to 2 has to be a real
// change that still lies within the limits.
constexpr TFormat2Params Quick{1, 64 * 1024};
const String Password = u"Kelbraxo-zweites-Format";
// The stored length of a full chunk, ciphertext and overhead together. Offsets into the body are
// multiples of this, not of ChunkSize.
constexpr size_t Chunk = ChunkSize + ChunkOverhead;

// Three full chunks and a short last one of 1000 bytes, so the table can damage a first, a middle
// and a last chunk, and cut exactly where the third ends. The letters run from A to W and start
// over.
std::string ThreeAndABitChunks()
{
    std::string Text(3 * ChunkSize + 1000, '\0');
    for (size_t I = 0; I < Text.size(); ++I)
        Text[I] = static_cast<char>('A' + I % 23);
    return Text;
}

// Inverts the lowest bit, so the byte is sure to differ whatever it held. At must lie inside
// Bytes; nothing checks it.
void Flip(std::string& Bytes, size_t At)
{
    Bytes[At] = static_cast<char>(Bytes[At] ^ 0x01);
}

// The header's checksum made right again, as someone who changes a field on purpose would.
void Reseal(std::string& Bytes)
{
    // The hash covers everything before ChecksumOffset and takes no key, so it can be recomputed
    // without the password. The key check is left as it was, which is why resealed changes within
    // the limits still fail there.
    crypto_generichash(reinterpret_cast<unsigned char*>(&Bytes[ChecksumOffset]), ChecksumSize,
                       reinterpret_cast<const unsigned char*>(Bytes.data()), ChecksumOffset, nullptr, 0);
}

// Writes the low Size bytes of Value, lowest first, then reseals. 17 in 4 bytes becomes 11 00 00
// 00; 2^32 in 8 bytes puts its single 1 into the fifth byte. Value must fit into Size bytes, as
// higher bits are dropped.
void SetField(std::string& Bytes, size_t Offset, uint64_t Value, size_t Size)
{
    for (size_t I = 0; I < Size; ++I)
        Bytes[Offset + I] = static_cast<char>(Value >> (8 * I));
    Reseal(Bytes);
}

// One row of the table: Apply changes a copy of the good container in place and may also change
// its length; Cause is what both readers have to report for it.
struct TDamage
{
    const char* Name;
    std::function<void(std::string&)> Apply;
    TFileCause Cause;
};

// Holds one good container, written once and shared by the tests. Good must stay unchanged, so a
// test that damages it works on a copy. Writer lives as long as the suite because the forged
// containers are made with its keys.
class Format2Damage : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Writer = new TFormat2Keys(Password, Quick);
        TMemoryStream Source;
        Source.WriteBuffer(Plain.data(), static_cast<int64_t>(Plain.size()));
        Source.SetPosition(0);
        TMemoryStream Dest;
        int64_t Size = 0;
        ASSERT_EQ(EncryptToContainer2(Source, *Writer, Dest, TProgressProc(), Size), fcNone);
        Good.assign(reinterpret_cast<const char*>(Dest.Memory()), static_cast<size_t>(Dest.GetSize()));
    }
    static void TearDownTestSuite() { delete Writer; }

    static inline const std::string Plain = ThreeAndABitChunks();
    static inline std::string Good;
    static inline TFormat2Keys* Writer = nullptr;
};

// Turns an offset within the body into one within the file: Body(0) is the first ciphertext byte,
// Body(2 * Chunk) the start of the third chunk.
constexpr size_t Body(size_t At)
{
    return HeaderSize + At;
}

// The expected causes also pin down the order of the checks. A changed magic, tag or version is
// told by its own cause although the checksum no longer fits either. Other header fields give
// fcHeaderDamaged until they are resealed; then values beyond the limits give fcParamsOutOfRange,
// and values within them reach the key check and fail there. A removed chunk counts as
// fcTruncated, not as a damaged one, so a new row has to respect this precedence.
std::vector<TDamage> DamageTable()
{
    // The inner lambda captures At by value because it is stored in the table and runs long after
    // FlipAt has returned.
    const auto FlipAt = [](size_t At) { return [At](std::string& B) { Flip(B, At); }; };
    return {
        {"cut inside the magic", [](std::string& B) { B.resize(2); }, fcTooShort},
        {"magic changed", FlipAt(0), fcBadMagic},
        {"tag changed", FlipAt(TagOffset + 3), fcBadTag},
        {"version changed", FlipAt(VersionOffset), fcUnsupportedVersion},
        {"version 0, resealed", [](std::string& B) { SetField(B, VersionOffset, 0, 1); }, fcUnknownVersion},
        {"version 1, resealed", [](std::string& B) { SetField(B, VersionOffset, 1, 1); }, fcUnknownVersion},
        {"version 255, resealed", [](std::string& B) { SetField(B, VersionOffset, 255, 1); }, fcUnsupportedVersion},
        {"cut inside the header", [](std::string& B) { B.resize(HeaderSize - 1); }, fcTooShort},
        {"operations changed", FlipAt(OpsLimitOffset), fcHeaderDamaged},
        {"memory changed", FlipAt(MemLimitOffset + 2), fcHeaderDamaged},
        {"plain size changed", FlipAt(PlainSizeOffset), fcHeaderDamaged},
        {"salt changed", FlipAt(SaltOffset + 5), fcHeaderDamaged},
        {"file random changed", FlipAt(FileRandomOffset + 31), fcHeaderDamaged},
        {"stream header changed", FlipAt(StreamHeaderOffset), fcHeaderDamaged},
        {"checksum changed", FlipAt(ChecksumOffset + 15), fcHeaderDamaged},
        {"operations 0, resealed", [](std::string& B) { SetField(B, OpsLimitOffset, 0, 4); }, fcParamsOutOfRange},
        {"operations 17, resealed", [](std::string& B) { SetField(B, OpsLimitOffset, 17, 4); }, fcParamsOutOfRange},
        {"memory 4 GiB, resealed", [](std::string& B) { SetField(B, MemLimitOffset, uint64_t{1} << 32, 8); },
         fcParamsOutOfRange},
        {"memory 1 GiB + 1 KiB, resealed",
         [](std::string& B) { SetField(B, MemLimitOffset, (uint64_t{1} << 30) + 1024, 8); }, fcParamsOutOfRange},
        {"memory 4 KiB, resealed", [](std::string& B) { SetField(B, MemLimitOffset, 4096, 8); }, fcParamsOutOfRange},
        {"size 2^63, resealed", [](std::string& B) { SetField(B, PlainSizeOffset, uint64_t{1} << 63, 8); },
         fcParamsOutOfRange},
        {"operations changed, resealed", [](std::string& B) { SetField(B, OpsLimitOffset, 2, 4); }, fcKeyCheckFailed},
        {"size changed, resealed", [](std::string& B) { SetField(B, PlainSizeOffset, 5, 8); }, fcKeyCheckFailed},
        {"salt changed, resealed",
         [](std::string& B) {
             // Another salt gives another password key, so even with a matching checksum this
             // looks just like a wrong password.
             Flip(B, SaltOffset);
             Reseal(B);
         },
         fcKeyCheckFailed},
        {"key check changed", FlipAt(KeyCheckOffset), fcKeyCheckFailed},
        {"body flipped at the start", FlipAt(Body(0)), fcChunkDamaged},
        {"first chunk's tag flipped", FlipAt(Body(Chunk - 1)), fcChunkDamaged},
        {"body flipped in the middle", FlipAt(Body(Chunk + Chunk / 2)), fcChunkDamaged},
        {"body flipped at the end", [](std::string& B) { Flip(B, B.size() - 1); }, fcChunkDamaged},
        {"second chunk removed", [](std::string& B) { B.erase(Body(Chunk), Chunk); }, fcTruncated},
        {"second and third chunks swapped",
         [](std::string& B) {
             // The second chunk has to be saved before it is overwritten. Both chunks are full, so
             // the swap moves no other byte and leaves the length intact; only their order in the
             // stream is wrong.
             const std::string Second = B.substr(Body(Chunk), Chunk);
             B.replace(Body(Chunk), Chunk, B.substr(Body(2 * Chunk), Chunk));
             B.replace(Body(2 * Chunk), Chunk, Second);
         },
         fcChunkDamaged},
        {"cut after the header", [](std::string& B) { B.resize(HeaderSize); }, fcTruncated},
        {"cut at a chunk boundary", [](std::string& B) { B.resize(Body(3 * Chunk)); }, fcTruncated},
        {"cut between chunk boundaries", [](std::string& B) { B.resize(Body(Chunk + 100)); }, fcTruncated},
        {"cut by one byte", [](std::string& B) { B.pop_back(); }, fcTruncated},
        {"one byte appended", [](std::string& B) { B.push_back('\0'); }, fcTrailingData},
        {"a chunk appended", [](std::string& B) { B += B.substr(Body(0), Chunk); }, fcTrailingData},
    };
}

TEST_F(Format2Damage, EachFailsWithItsOwnCauseAndReleasesNothingUnverified)
{
    TTempDir Folder;
    for (const TDamage& Damage : DamageTable()) {
        SCOPED_TRACE(Damage.Name);
        // A fresh copy for each row, so that damages do not add up.
        std::string Bytes = Good;
        Damage.Apply(Bytes);

        // The streaming reader gives at most the verified chunks before the damage.
        TFormat2Keys Reader(Password);
        TMemoryStream Source;
        Source.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
        Source.SetPosition(0);
        std::string Released;
        int64_t Size = 0;
        // The sink collects whatever is let out, even when the call fails in the end; returning
        // true asks for more.
        const TFileCause Cause = DecryptFromContainer2(
            Source, Reader,
            [&](const uint8_t* Data, size_t Count) {
                Released.append(reinterpret_cast<const char*>(Data), Count);
                return true;
            },
            TProgressProc(), Size);
        EXPECT_EQ(Cause, Damage.Cause);
        // Compares with a prefix of the same length. Should more come out than the text holds,
        // substr stops at the end of Plain and the comparison fails.
        EXPECT_EQ(Released, Plain.substr(0, Released.size()));
        // Only full chunks may have come out. The last chunk has 1000 bytes, so this fails if it
        // is released, also where a single byte was appended after an otherwise intact container.
        EXPECT_EQ(Released.size() % ChunkSize, 0u);
        // Limits and checksum are checked before anything is stretched or allocated.
        if (Damage.Cause != fcKeyCheckFailed && Damage.Cause != fcChunkDamaged && Damage.Cause != fcTruncated &&
            Damage.Cause != fcTrailingData) {
            // The four causes excluded above may be found after the password was stretched, so no
            // count is expected for them.
            EXPECT_EQ(Reader.Derivations(), 0);
        }

        // The whole-text reader gives nothing at all, and leaves the lines as they were.
        const auto Path = Folder.WriteFile("damaged.vyk", Bytes);
        // The line put in beforehand shows both kinds of harm: a list that was cleared and a list
        // that received part of the text.
        TStringList Lines;
        Lines.Add(u"before");
        TFileReport Report;
        EXPECT_LE(DecryptContainerToLines(StringFromPath(Path), Password, Lines, TProgressProc(), Report), 0);
        EXPECT_EQ(Report.Cause, Damage.Cause);
        ASSERT_EQ(Lines.Count(), 1);
        EXPECT_EQ(Lines[0], u"before");
    }
}

// The counterpart to the table: it shows that the failures come from the damage and not from the
// container, the password or the reader.
TEST_F(Format2Damage, TheUndamagedContainerOpens)
{
    TTempDir Folder;
    const auto Path = Folder.WriteFile("good.vyk", Good);
    TMemoryStream Bytes;
    TFileReport Report;
    EXPECT_EQ(DecryptContainerToBytes(StringFromPath(Path), Password, Bytes, TProgressProc(), Report),
              static_cast<int64_t>(Plain.size()));
    EXPECT_EQ(Report.Cause, fcNone);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Bytes.Memory()), static_cast<size_t>(Bytes.GetSize())), Plain);
}

// What only a writer holding the key can make: the final tag early, or never, or tags that are no part of
// the format before the last chunk.
TEST_F(Format2Damage, FinalTagMissingOrEarlyAndNoOtherTags)
{
    // A full chunk, so that its length is right for one that is not the last and only its tag can
    // be at fault.
    const std::string Full(ChunkSize, 'x');
    constexpr auto Message = crypto_secretstream_xchacha20poly1305_TAG_MESSAGE;
    constexpr auto Final = crypto_secretstream_xchacha20poly1305_TAG_FINAL;
    constexpr auto Push = crypto_secretstream_xchacha20poly1305_TAG_PUSH;
    constexpr auto Rekey = crypto_secretstream_xchacha20poly1305_TAG_REKEY;
    struct TCase
    {
        const char* Name;
        std::vector<TForgedChunk> Chunks;
        TFileCause Cause;
    } Cases[] = {
        {"no final tag", {{Full, Message}, {"end", Message}}, fcTruncated},
        {"final tag on the first of two", {{Full, Final}, {"end", Message}}, fcTrailingData},
        {"push before the last", {{Full, Push}, {"end", Final}}, fcChunkDamaged},
        {"rekey before the last", {{Full, Rekey}, {"end", Final}}, fcChunkDamaged},
        {"as the writer makes it", {{Full, Message}, {"end", Final}}, fcNone},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Every case states the same size, which matches the bytes present. The header and the
        // length therefore agree, and the tags alone decide the outcome.
        const std::string Bytes = ForgeContainer2(*Writer, Case.Chunks, ChunkSize + 3);
        TMemoryStream Source;
        Source.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
        Source.SetPosition(0);
        std::string Released;
        int64_t Size = 0;
        TFormat2Keys Reader(Password);
        EXPECT_EQ(DecryptFromContainer2(
                      Source, Reader,
                      [&](const uint8_t* Data, size_t Count) {
                          Released.append(reinterpret_cast<const char*>(Data), Count);
                          return true;
                      },
                      TProgressProc(), Size),
                  Case.Cause);
        // Without a final tag the first chunk is verified and released, but "end" is held back,
        // which leaves ChunkSize bytes. A wrong tag on the first chunk releases nothing, although
        // its ciphertext is authentic. Only the proper sequence gives ChunkSize + 3.
        EXPECT_EQ(Released.size(), Case.Cause == fcNone ? ChunkSize + 3 : Case.Cause == fcTruncated ? ChunkSize : 0u);
    }
}

} // namespace
