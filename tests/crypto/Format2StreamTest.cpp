/*
 * Takes the second format through memory streams alone, without files. Encrypt turns a text into a
 * container and Decrypt returns the cause together with what the sink received, so a test can
 * check that a failure released nothing. Writers are built with cheap parameters, readers mostly
 * from a password alone, as they find the parameters in the header. A TFormat2Keys remembers its
 * stretched key between calls, so the tests that count derivations depend on which object is used
 * again and in what order.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sodium.h>

#include "Format2Forge.h"
#include "crypto/Container.h"
#include "crypto/Format2.h"
#include "crypto/Format2Keys.h"
#include "crypto/Format2Stream.h"
#include "platform/files/MemoryStream.h"
#include "util/LittleEndian.h"

namespace {

// Cheap parameters: these tests are about the format, not the cost.
constexpr TFormat2Params Quick{1, 64 * 1024};
// Longer than 16 characters on purpose: the first 16 are "Sommer-Passwort-", and the tests below
// use them to show that the rest counts too.
const String Password = u"Sommer-Passwort-2026-lang!";

// I / 251 shifts the alphabet by one every 251 bytes, so the text does not simply repeat every 26.
// At 251 the sum is 1757 + 1 = 1758, which leaves 16 and gives 'q' where the plain pattern would
// give 'p'. Blocks put back in the wrong place are thus likely to show.
std::string TextOf(size_t Size)
{
    std::string Text(Size, '\0');
    for (size_t I = 0; I < Size; ++I)
        Text[I] = static_cast<char>('a' + (I * 7 + I / 251) % 26);
    return Text;
}

// An empty text skips the write and gives an empty stream. The position goes back to 0 so that
// reading starts at the first byte.
TMemoryStream StreamOf(const std::string& Bytes)
{
    TMemoryStream Stream;
    if (!Bytes.empty())
        Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    Stream.SetPosition(0);
    return Stream;
}

std::string Encrypt(TFormat2Keys& Keys, const std::string& Plain)
{
    TMemoryStream Source = StreamOf(Plain);
    TMemoryStream Dest;
    int64_t Size = 0;
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value. After a failure the caller still gets whatever was written.
    EXPECT_EQ(EncryptToContainer2(Source, Keys, Dest, TProgressProc(), Size), fcNone);
    return std::string(reinterpret_cast<const char*>(Dest.Memory()), static_cast<size_t>(Dest.GetSize()));
}

// Released may hold verified chunks even when Cause names a failure, so both have to be looked at.
struct TDecrypted
{
    TFileCause Cause;
    std::string Released; // what the sink was given
};

TDecrypted Decrypt(TFormat2Keys& Keys, const std::string& Container)
{
    TMemoryStream Source = StreamOf(Container);
    TDecrypted Result{fcNone, {}};
    int64_t Size = 0;
    Result.Cause = DecryptFromContainer2(
        Source, Keys,
        [&](const uint8_t* Data, size_t Count) {
            Result.Released.append(reinterpret_cast<const char*>(Data), Count);
            return true;
        },
        TProgressProc(), Size);
    return Result;
}

TEST(Format2Stream, RoundTripsAtChunkEdges)
{
    TFormat2Keys Keys(Password, Quick);
    const size_t Chunk = Format2::ChunkSize;
    // Just below, on and just above a chunk boundary: the last chunk is then one byte short, full,
    // or a single byte long.
    for (size_t Size : {size_t{1}, size_t{16}, Chunk - 1, Chunk, Chunk + 1, 3 * Chunk, 3 * Chunk + 100}) {
        SCOPED_TRACE(Size);
        const std::string Plain = TextOf(Size);
        const std::string Container = Encrypt(Keys, Plain);
        EXPECT_EQ(Container.size(), Format2ContainerSize(Size));
        // A new reader without parameters, so nothing the writer remembers can help it.
        TFormat2Keys Reader(Password);
        const TDecrypted Back = Decrypt(Reader, Container);
        EXPECT_EQ(Back.Cause, fcNone);
        EXPECT_EQ(Back.Released, Plain);
    }
    // One stretching for the whole run, however many files it writes.
    EXPECT_EQ(Keys.Derivations(), 1);
}

TEST(Format2Stream, FilesOfOneRunShareTheSaltButNotTheirKeys)
{
    TFormat2Keys Keys(Password, Quick);
    const std::string A = Encrypt(Keys, "same text");
    const std::string B = Encrypt(Keys, "same text");
    EXPECT_EQ(A.substr(Format2::SaltOffset, 16), B.substr(Format2::SaltOffset, 16));
    EXPECT_NE(A.substr(Format2::FileRandomOffset, 32), B.substr(Format2::FileRandomOffset, 32));
    // Equal texts under one salt still differ in their ciphertext, because the file's random value
    // goes into its keys.
    EXPECT_NE(A.substr(Format2::HeaderSize), B.substr(Format2::HeaderSize));
    // Reading both derives once for their one salt.
    TFormat2Keys Reader(Password);
    EXPECT_EQ(Decrypt(Reader, A).Cause, fcNone);
    EXPECT_EQ(Decrypt(Reader, B).Cause, fcNone);
    EXPECT_EQ(Reader.Derivations(), 1);
    // Another run draws its own salt, so the reader's remembered key does not fit and the count
    // rises from 1 to 2.
    TFormat2Keys OtherRun(Password, Quick);
    EXPECT_EQ(Decrypt(Reader, Encrypt(OtherRun, "x")).Cause, fcNone);
    EXPECT_EQ(Reader.Derivations(), 2);
}

// The format holds an empty text as one empty final chunk, and reads it back as such.
TEST(Format2Stream, AnEmptyTextIsOneEmptyFinalChunk)
{
    TFormat2Keys Keys(Password, Quick);
    const std::string Container = Encrypt(Keys, "");
    EXPECT_EQ(Container.size(), Format2ContainerSize(0));
    // No text bytes at all, yet the chunk's overhead is there, so even an empty text is
    // authenticated.
    EXPECT_EQ(Container.size(), Format2::HeaderSize + Format2::ChunkOverhead);
    const TDecrypted Back = Decrypt(Keys, Container);
    EXPECT_EQ(Back.Cause, fcNone);
    EXPECT_TRUE(Back.Released.empty());
}

// The first format's reader has to stop at the tag, not go on to report a wrong password, and must
// put out nothing.
TEST(Format2Stream, TheOriginalReaderRefusesTheNewTag)
{
    TFormat2Keys Keys(Password, Quick);
    TMemoryStream Source = StreamOf(Encrypt(Keys, "text"));
    TMemoryStream Plain;
    EXPECT_EQ(DecryptFromContainer(Source, "Sommer-Passwort-", Plain, TProgressProc()), vykErrTag);
    EXPECT_EQ(Plain.GetSize(), 0);
}

TEST(Format2Stream, WrongPasswordsAreToldAsSuch)
{
    TFormat2Keys Keys(Password, Quick);
    const std::string Container = Encrypt(Keys, TextOf(1000));
    // Near misses: a change after the 16th character, a mere prefix, another case, a trailing
    // space, and no password at all.
    const String Wrong[] = {
        u"Sommer-Passwort-2027-lang!", // the same first 16 characters
        u"Sommer-Passwort-",           // the first 16 alone
        u"sommer-Passwort-2026-lang!", u"Sommer-Passwort-2026-lang! ", u"",
    };
    for (const String& Guess : Wrong) {
        SCOPED_TRACE(std::string(Guess.begin(), Guess.end()));
        TFormat2Keys Reader(Guess);
        const TDecrypted Back = Decrypt(Reader, Container);
        EXPECT_EQ(Back.Cause, fcKeyCheckFailed);
        EXPECT_TRUE(Back.Released.empty());
    }
}

TEST(Format2Stream, AnyCharacterCountsAndNormalFormsMeet)
{
    // Cyrillic, CJK, an emoji (a surrogate pair): none of them in Windows-1252.
    const String Unusual = u"Пароль-密码-\U0001F511";
    TFormat2Keys Keys(Unusual, Quick);
    const std::string Container = Encrypt(Keys, "geheim");
    TFormat2Keys Same(Unusual);
    EXPECT_EQ(Decrypt(Same, Container).Released, "geheim");
    // What the password would become if each UTF-16 unit outside a narrow code page turned into a
    // question mark: 6, 2 and 2, the emoji counting twice. It must not open the container.
    TFormat2Keys Questions(String(6, u'?') + u"-" + String(2, u'?') + u"-" + String(2, u'?'));
    EXPECT_EQ(Decrypt(Questions, Container).Cause, fcKeyCheckFailed);

    // "Wört" composed (U+00F6) and decomposed (o + U+0308) are one password.
    TFormat2Keys Composed(u"W\u00F6rt", Quick);
    const std::string Other = Encrypt(Composed, "text");
    TFormat2Keys Decomposed(u"Wo\u0308rt");
    EXPECT_EQ(Decrypt(Decomposed, Other).Released, "text");
    // Both spellings end up as the composed UTF-8 bytes, with C3 B6 for the ö, before any key is
    // derived.
    EXPECT_EQ(Format2PasswordBytes(u"Wo\u0308rt").value_or(""), "W\xC3\xB6rt");
}

TEST(Format2Stream, ParametersBeyondTheLimitsAreNeverUsed)
{
    // Operations too low and too high, then memory too low and 1 KiB above 1 GiB.
    for (const TFormat2Params Params : {TFormat2Params{0, 65536}, TFormat2Params{17, 65536}, TFormat2Params{1, 4096},
                                        TFormat2Params{1, (uint64_t{1} << 30) + 1024}}) {
        SCOPED_TRACE(Params.OpsLimit);
        // Constructing with such values is not refused; the error comes when a container is to be
        // written.
        TFormat2Keys Keys(Password, Params);
        TMemoryStream Source = StreamOf("text");
        TMemoryStream Dest;
        int64_t Size = 0;
        EXPECT_EQ(EncryptToContainer2(Source, Keys, Dest, TProgressProc(), Size), fcParamsOutOfRange);
        EXPECT_EQ(Keys.Derivations(), 0);
        // Not even a header may be written, as it would carry parameters that the reader refuses.
        EXPECT_EQ(Dest.GetSize(), 0);
    }
}

} // namespace
