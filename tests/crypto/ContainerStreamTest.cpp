/*
 * Tests encryption and decryption of containers from stream to stream, comparing the written bytes
 * with ones that libcrypto produces. The helpers build an expected container from a text and a raw
 * key, and the tests use it whole, cut short or altered to see which result comes back. One
 * int64_t return value carries both the plain size and the error codes. Later tests swap in
 * streams that run full or end early, to reach failures that a plain memory stream would not give.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "OpenSslAes.h"
#include "TestHex.h"
#include "TestStreams.h"
#include "crypto/Container.h"

namespace {

std::string Pattern(size_t Size)
{
    std::string Bytes(Size, '\0');
    for (size_t I = 0; I < Size; ++I)
        Bytes[I] = static_cast<char>(I * 37 + 11);
    return Bytes;
}

// Builds 15 bytes: 3 of magic, 4 of tag and the size in 8, lowest byte first. Header(5) thus ends
// in 05 and seven zero bytes.
std::string Header(int64_t PlainSize)
{
    std::string Bytes = "VYK";
    // The length has to be given because the tag ends in a zero byte, which a plain literal would
    // lose.
    Bytes += std::string("\x54\x59\x6F\x00", 4);
    // Shifting the unsigned value gives a negative size its two's complement bytes: -4 becomes FC
    // and seven times FF.
    for (int I = 0; I < 8; ++I)
        Bytes += static_cast<char>(static_cast<uint64_t>(PlainSize) >> (8 * I));
    return Bytes;
}

// The container libcrypto would write: header, then ECB of the zero-filled plain text under the key
// given as its 16 bytes.
std::string ExpectedContainer(const std::string& Plain, const std::string& KeyHex)
{
    const std::vector<uint8_t> Key = FromHex(KeyHex);
    std::string Filled = Plain;
    // Rounds up to whole blocks: 17 bytes grow to 32, 16 stay 16, and an empty text gets no block
    // at all.
    Filled.resize((Plain.size() + 15) / 16 * 16, '\0');
    return Header(static_cast<int64_t>(Plain.size())) + OpenSslAes128Ecb(Key.data(), Filled, true);
}

// The key is spelled out rather than computed, so the step from password to key is tested too: the
// password's bytes, cut after 16 or filled up with zeros.
struct TPasswordCase
{
    const char* Name;
    AnsiString Password; // already in the ANSI code page
    const char* KeyHex;
};

// The last password is written in two pieces because a hex escape takes in all hex digits that
// follow, so the e would be read as part of \xDF.
const TPasswordCase PasswordCases[] = {
    {"empty", "", "00000000000000000000000000000000"},
    {"short", "abc", "61626300000000000000000000000000"},
    {"sixteen", "0123456789abcdef", "30313233343536373839616263646566"},
    {"twenty, only sixteen count", "0123456789abcdefWXYZ", "30313233343536373839616263646566"},
    {"Windows-1252 bytes",
     "Gr\xFC\xDF"
     "e\x80",
     "4772fcdf658000000000000000000000"},
};

} // namespace

TEST(ContainerStreams, EncryptionMatchesLibcryptoForManySizesAndPasswords)
{
    // Sizes 0 to 65 meet every remainder of a block several times; the others lie just below, on
    // and just above 256 and 4096.
    std::vector<size_t> Sizes;
    for (size_t Size = 0; Size <= 65; ++Size)
        Sizes.push_back(Size);
    for (const size_t Size : {255, 256, 257, 4095, 4096, 4097})
        Sizes.push_back(Size);

    for (const TPasswordCase& Case : PasswordCases) {
        for (const size_t Size : Sizes) {
            SCOPED_TRACE(testing::Message() << Case.Name << ", " << Size << " bytes");
            const std::string Plain = Pattern(Size);
            TMemoryStream Source;
            TMemoryStream Dest;
            Fill(Source, Plain);
            ASSERT_EQ(EncryptToContainer(Source, Case.Password, Dest, nullptr), static_cast<int64_t>(Size));
            const std::string Written = Contents(Dest);
            ASSERT_EQ(Written.size(), 15 + (Size + 15) / 16 * 16);
            ASSERT_EQ(ToHex(Written), ToHex(ExpectedContainer(Plain, Case.KeyHex)));

            TMemoryStream Decrypted;
            Dest.SetPosition(0);
            ASSERT_EQ(DecryptFromContainer(Dest, Case.Password, Decrypted, nullptr), static_cast<int64_t>(Size));
            ASSERT_EQ(Contents(Decrypted).substr(0, Size), Plain);
            // The zero fill stays in the output: for 17 bytes the call returns 17 but writes 32,
            // so a caller has to cut the text to the returned size.
            ASSERT_EQ(Decrypted.GetSize(), static_cast<int64_t>((Size + 15) / 16 * 16));
        }
    }
}

TEST(ContainerStreams, HeaderFieldsAreCheckedInTheirOrder)
{
    const std::string Good = ExpectedContainer("some text", "00000000000000000000000000000000");
    struct TCase
    {
        const char* Name;
        std::string Bytes;
        int64_t Expected;
    };
    // Good is 31 bytes long, 15 of header and one block, so its first 14 end inside the size, and
    // one byte more or less leaves a body of 17 or 15. The stated size comes back as it stands,
    // without being compared with the body: 5 where there is no body, and -12345 unchanged.
    const TCase Cases[] = {
        {"nothing", "", vykErrException},
        {"two bytes", "VY", vykErrException},
        {"two wrong bytes", "XX", vykErrException}, // too short to tell the magic
        {"wrong magic", "VYX" + Good.substr(3), vykErrMagic},
        {"wrong magic, also short", "ABCD", vykErrMagic},
        {"magic in lower case", "vyk" + Good.substr(3), vykErrMagic},
        {"magic, cut tag", Good.substr(0, 6), vykErrException},
        {"magic, wrong tag", "VYK" + std::string("\x54\x59\x6F\x01", 4) + Good.substr(7), vykErrTag},
        {"magic, wrong tag, no size", "VYK" + std::string("\x00\x59\x6F\x00", 4), vykErrTag},
        {"magic, tag, cut size", Good.substr(0, 14), vykErrException},
        {"body not whole blocks", Good + "x", vykErrTransform},
        {"body cut inside a block", Good.substr(0, Good.size() - 1), vykErrTransform},
        {"header only stating 0", Header(0), 0},
        {"header only stating 5", Header(5), 5},
        {"negative size equal to a code", Header(-4) + Good.substr(15), -4},
        {"negative size", Header(-12345) + Good.substr(15), -12345},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TMemoryStream Source;
        TMemoryStream Dest;
        Fill(Source, Case.Bytes);
        EXPECT_EQ(DecryptFromContainer(Source, "", Dest, nullptr), Case.Expected);
    }
}

TEST(ContainerStreams, EmptyBodyDecryptsNothing)
{
    // The header itself must never go through the cipher.
    TMemoryStream Source;
    TMemoryStream Dest;
    Fill(Source, Header(0));
    // The callback returns true whenever it runs, so a call would show in this count and not as a
    // cancelled run.
    int Calls = 0;
    EXPECT_EQ(DecryptFromContainer(Source, "", Dest, [&](TStream&) { return ++Calls > 0; }), 0);
    EXPECT_EQ(Dest.GetSize(), 0);
    EXPECT_EQ(Calls, 0);
}

TEST(ContainerStreams, WrongPasswordStillReportsThePlainSize)
{
    const std::string Plain = "secret note";
    TMemoryStream Source;
    TMemoryStream Container;
    Fill(Source, Plain);
    ASSERT_EQ(EncryptToContainer(Source, "right", Container, nullptr), 11);
    Container.SetPosition(0);
    TMemoryStream Dest;
    // The size is read from the unencrypted header, so a wrong password gives 11 just as the right
    // one does.
    EXPECT_EQ(DecryptFromContainer(Container, "wrong", Dest, nullptr), 11);
    EXPECT_NE(Contents(Dest).substr(0, 11), Plain);
}

TEST(ContainerStreams, FailingDestinationGivesTheRightCode)
{
    const std::string Plain = Pattern(100);
    struct TCase
    {
        const char* Name;
        int64_t Capacity;
        bool Raises;
        int64_t Expected;
    };
    // A hundred bytes make a container of 127, 15 of header and 112 of body. Capacity 10 ends
    // within the size field, which takes up bytes 7 to 14, and 40 ends 25 bytes into the body.
    const TCase Cases[] = {
        {"full before the magic", 0, false, vykErrException},
        {"full inside the size field", 10, false, vykErrException},
        {"full inside the body (short write)", 40, false, vykErrTransform},
        {"full inside the body (raising)", 40, true, vykErrException},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TMemoryStream Source;
        Fill(Source, Plain);
        TFillingStream Dest(Case.Capacity, Case.Raises);
        EXPECT_EQ(EncryptToContainer(Source, "pw", Dest, nullptr), Case.Expected);
    }
}

// Whatever is encrypted must decrypt: around 2^31 bytes, a text is accepted exactly when the body it
// gives (zero-filled to whole blocks) is accepted for decryption. A refused text writes nothing at all.
// Both sources give only their first 64 KiB, so an accepted size ends in a short read.
TEST(ContainerStreams, EncryptionAndDecryptionShareOneSizeLimit)
{
    constexpr int64_t Two31 = int64_t{1} << 31;
    constexpr int64_t Yields = 64 * 1024;
    // The turning point lies between 2^31 - 16, which is whole blocks already, and 2^31 - 15,
    // which rounds up to 2^31. The last size would pass for 5 if it were cut to 32 bits.
    const struct
    {
        int64_t PlainSize;
        bool Accepted;
    } Cases[] = {
        {Two31 - 32, true}, {Two31 - 17, true}, {Two31 - 16, true}, {Two31 - 15, false},
        {Two31 - 1, false}, {Two31, false},     {Two31 + 1, false}, {(int64_t{1} << 32) + 5, false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.PlainSize);
        TZeroStream Text(Case.PlainSize, "", Yields);
        TMemoryStream Written;
        const int64_t Encrypted = EncryptToContainer(Text, "pw", Written, nullptr);
        EXPECT_EQ(Encrypted, Case.Accepted ? vykErrTransform : vykErrException);
        EXPECT_EQ(Written.GetSize() > 0, Case.Accepted) << "a refused text writes nothing";

        const int64_t Body = (Case.PlainSize + 15) / 16 * 16;
        TZeroStream Container(15 + Body, Header(Case.PlainSize), Yields);
        TMemoryStream Plain;
        const int64_t Decrypted = DecryptFromContainer(Container, "pw", Plain, nullptr);
        EXPECT_EQ(Decrypted, Case.Accepted ? vykErrTransform : vykErrException);
    }
}
