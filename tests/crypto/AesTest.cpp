/*
 * Checks the AES-128 key schedules, block functions, lookup tables and TAesCipher against the
 * printed FIPS-197 vectors and against libcrypto. The table and the hardware implementation run
 * through the same checks by way of BlockCiphers, which lists the second only where the processor
 * has it. Schedules are always expanded first and then handed to the block functions, encryption
 * and decryption each needing its own form. The tests of TAesCipher switch the hardware permission
 * for the whole process and set it back at the end.
 */
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "OpenSslAes.h"
#include "TestHex.h"
#include "crypto/Aes.h"
#include "crypto/AesTables.h"

namespace {

// Schedule word i written as FIPS-197 prints w[i]: its first byte (the low byte here) first.
std::string WordAsPrinted(uint32_t Word)
{
    // Eight hex digits and the terminating zero.
    char Text[9];
    // The word 0x16157E2B comes out as "2b7e1516": the low byte is printed first, which is the
    // order of the bytes in the key.
    std::snprintf(Text, sizeof Text, "%02x%02x%02x%02x", Word & 0xFF, (Word >> 8) & 0xFF, (Word >> 16) & 0xFF,
                  Word >> 24);
    return Text;
}

// Round key r is the four words from 4r on, so round 10 takes words 40 to 43, the last of the
// schedule.
std::string RoundKeyAsPrinted(const TAesKeySchedule& Schedule, int Round)
{
    std::string Text;
    for (int C = 0; C < 4; ++C)
        Text += WordAsPrinted(Schedule[4 * Round + C]);
    return Text;
}

// FIPS-197 Appendix A.1, w[0..43].
const char* const A1Words[44] = {
    "2b7e1516", "28aed2a6", "abf71588", "09cf4f3c", "a0fafe17", "88542cb1", "23a33939", "2a6c7605", "f2c295f2",
    "7a96b943", "5935807a", "7359f67f", "3d80477d", "4716fe3e", "1e237e44", "6d7a883b", "ef44a541", "a8525b7f",
    "b671253b", "db0bad00", "d4d1c6f8", "7c839d87", "caf2b8bc", "11f915bc", "6d88a37a", "110b3efd", "dbf98641",
    "ca0093fd", "4e54f70e", "5f5fc9f3", "84a64fb2", "4ea6dc4f", "ead27321", "b58dbad2", "312bf560", "7f8d292f",
    "ac7766f3", "19fadc21", "28d12941", "575c006e", "d014f9a8", "c9ee2589", "e13f0cc8", "b6630ca6",
};

// FIPS-197 Appendix C.1: round[r].k_sch of the cipher and round[r].ik_sch of the equivalent inverse
// cipher, which runs from round key 10 down to round key 0.
const char* const C1CipherKeys[11] = {
    "009e604a6e419cd6a010ed980eea3d8a", "d6aa74fdd2af72fadaa678f1d6ab76fe", "b692cf0b643dbdf1be9bc5006830b3fe",
    "b6ff744ed2c2c9bf6c590cbf0469bf41", "47f7f7bc95353e03f96c32bcfd058dfd", "3caaa3e8a99f9deb50f3af57adf622aa",
    "5e390f7df7a69296a7553dc10aa31f6b", "14f9701ae35fe28c440adf4d4ea9c026", "47438735a41c65b9e016baf4aebf7ad2",
    "549932d1f08557681093ed9cbe2c974e", "13111d7fe3944a17f307a78b4d2b30c5",
};
// Entries stand in the order of use, so entry 0 is round key 10 and entry 10 is the cipher key
// itself. The first and last equal the cipher's own round keys; the nine between are changed by
// InvMixColumns.
const char* const C1InverseKeys[11] = {
    "13111d7fe3944a17f307a78b4d2b30c5", "13aa29be9c8faff6f770f58000f7bf03", "1362a4638f2586486bff5a76f7874a83",
    "8d82fc749c47222be4dadc3e9c7810f5", "72e3098d11c5de5f789dfe1578a2cccb", "2ec410276326d7d26958204a003f32de",
    "a8a2f5044de2c7f50a7ef79869671294", "c7c6e391e54032f1479c306d6319e50c", "a0db02992286d160a2dc029c2485d561",
    "8c56dff0825dd3f9805ad3fc8659d7fd", "009e604a6e419cd6a010ed980eea3d8a",
};

const TAesKey128 C1Key = ArrayFromHex<TAesKey128>("009e604a6e419cd6a010ed980eea3d8a");
const TAesBlock C1Plain = ArrayFromHex<TAesBlock>("00112233445566778899aabbccddeeff");
const TAesBlock C1Cipher = ArrayFromHex<TAesBlock>("69c4e0d86a7b0430d8cdb78070b4c55a");

// Both implementations must give the same bytes; the hardware one only where the processor has it.
struct TBlockCipher
{
    // Name serves only to mark failures. Encrypt must be given a schedule from AesExpandEncryptKey
    // and Decrypt one from AesExpandDecryptKey; the types are the same, so the compiler cannot
    // catch a mix-up.
    const char* Name;
    void (*Encrypt)(const TAesBlock&, const TAesKeySchedule&, TAesBlock&);
    void (*Decrypt)(const TAesBlock&, const TAesKeySchedule&, TAesBlock&);
};

// The hardware functions may not be called where AesHardwareAvailable says no, as the processor
// would meet instructions it does not know. There the tests still run, on the table code alone.
std::vector<TBlockCipher> BlockCiphers()
{
    std::vector<TBlockCipher> Ciphers = {{"table", &AesEncryptBlock, &AesDecryptBlock}};
    if (AesHardwareAvailable())
        Ciphers.push_back({"hardware", &AesHardwareEncryptBlock, &AesHardwareDecryptBlock});
    return Ciphers;
}

} // namespace

TEST(AesKeySchedule, ExpansionMatchesFips197AppendixA1)
{
    TAesKeySchedule Schedule;
    AesExpandEncryptKey(ArrayFromHex<TAesKey128>("2b3f4c92420bce57e3989dce43c2c7c5"), Schedule);
    // 44 words are four for each of the 11 round keys: the initial one and one for each of 10
    // rounds.
    for (int I = 0; I < 44; ++I) {
        SCOPED_TRACE(I);
        EXPECT_EQ(WordAsPrinted(Schedule[I]), A1Words[I]);
    }
}

TEST(AesKeySchedule, BothFormsMatchFips197AppendixC1)
{
    TAesKeySchedule Encrypt;
    TAesKeySchedule Decrypt;
    AesExpandEncryptKey(C1Key, Encrypt);
    AesExpandDecryptKey(C1Key, Decrypt);
    for (int Round = 0; Round <= 10; ++Round) {
        SCOPED_TRACE(Round);
        EXPECT_EQ(RoundKeyAsPrinted(Encrypt, Round), C1CipherKeys[Round]);
        // The decryption schedule is stored by round key number, not by order of use, hence 10 -
        // Round: the first printed inverse key is found at words 40 to 43 and the last at words 0
        // to 3.
        EXPECT_EQ(RoundKeyAsPrinted(Decrypt, 10 - Round), C1InverseKeys[Round]);
    }
}

TEST(AesBlock, Fips197AppendixC1BothDirectionsAndInPlace)
{
    TAesKeySchedule Encrypt;
    TAesKeySchedule Decrypt;
    AesExpandEncryptKey(C1Key, Encrypt);
    AesExpandDecryptKey(C1Key, Decrypt);
    for (const TBlockCipher& Cipher : BlockCiphers()) {
        SCOPED_TRACE(Cipher.Name);
        TAesBlock Output{};
        Cipher.Encrypt(C1Plain, Encrypt, Output);
        EXPECT_EQ(ToHex(Output), ToHex(C1Cipher));
        Cipher.Decrypt(C1Cipher, Decrypt, Output);
        EXPECT_EQ(ToHex(Output), ToHex(C1Plain));

        // Input and output are the same block here. A block function that wrote part of its output
        // before it had read all of its input would fail only in this half.
        TAesBlock InPlace = C1Plain;
        Cipher.Encrypt(InPlace, Encrypt, InPlace);
        EXPECT_EQ(ToHex(InPlace), ToHex(C1Cipher));
        Cipher.Decrypt(InPlace, Decrypt, InPlace);
        EXPECT_EQ(ToHex(InPlace), ToHex(C1Plain));
    }
}

TEST(AesBlock, AgreesWithLibcryptoOnRandomKeysAndBlocks)
{
    // The fixed seed repeats the same keys and blocks on each run, so the trial number in a
    // failure message is enough to find the case again.
    std::mt19937 Random(20240601);
    std::uniform_int_distribution<int> Byte(0, 255);
    for (int Trial = 0; Trial < 300; ++Trial) {
        TAesKey128 Key{};
        TAesBlock Plain{};
        // The all-zero key is an ordinary key (an empty password gives it).
        if (Trial > 0) {
            for (auto& B : Key)
                B = static_cast<uint8_t>(Byte(Random));
        }
        for (auto& B : Plain)
            B = static_cast<uint8_t>(Byte(Random));
        // ECB over a single block is the bare block cipher, so libcrypto's answer can be compared
        // directly, with no chaining or padding in between.
        const std::string Expected =
            OpenSslAes128Ecb(Key.data(), std::string(reinterpret_cast<const char*>(Plain.data()), 16), true);

        TAesKeySchedule Encrypt;
        TAesKeySchedule Decrypt;
        AesExpandEncryptKey(Key, Encrypt);
        AesExpandDecryptKey(Key, Decrypt);
        for (const TBlockCipher& Cipher : BlockCiphers()) {
            SCOPED_TRACE(testing::Message() << Cipher.Name << " trial " << Trial);
            TAesBlock Encrypted{};
            Cipher.Encrypt(Plain, Encrypt, Encrypted);
            // The first mismatch ends the test, since decrypting a wrong block would tell nothing
            // more.
            ASSERT_EQ(ToHex(Encrypted), ToHex(Expected));
            TAesBlock Decrypted{};
            Cipher.Decrypt(Encrypted, Decrypt, Decrypted);
            ASSERT_EQ(ToHex(Decrypted), ToHex(Plain));
        }
    }
}

TEST(AesTables, EntriesFollowFromTheSBox)
{
    // FIPS-197 Figure 7 and Figure 14 spot values.
    EXPECT_EQ(AesForwardSBox[0x53], 0xEDu);
    // The inverse box leads back from the spot value just checked: 53 goes to ed, and ed to 53.
    EXPECT_EQ(AesInverseSBox[0xED], 0x53u);
    EXPECT_EQ(AesForwardSBox[0x00], 0x63u);
    // {02}·S[0] = {02}·63 = c6, {03}·63 = a5.
    EXPECT_EQ(AesForwardTable[0x00], 0xA56363C6u);
    // Entry 0 is not compared. Each constant is the one before doubled in GF(2^8): 0x80 doubled is
    // 0x100, which reduced by 0x11B leaves 0x1B, and that doubled is 0x36.
    const uint32_t ExpectedRcon[11] = {0, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1B, 0x36};
    for (int I = 1; I <= 10; ++I)
        EXPECT_EQ(AesRoundConstants[I], ExpectedRcon[I]) << I;
    for (int X = 0; X < 256; ++X) {
        SCOPED_TRACE(X);
        EXPECT_EQ(AesInverseSBox[AesForwardSBox[X]], static_cast<uint32_t>(X));
        // The second byte of a forward entry is S[x] unmultiplied. Entry 0, 0xA56363C6, holds c6,
        // 63, 63, a5 from the low byte up.
        EXPECT_EQ((AesForwardTable[X] >> 8) & 0xFF, AesForwardSBox[X]);
        // The inverse round table applied to S[x] undoes {0e},{09},{0d},{0b} of x: its low byte is {0e}·x.
        const uint8_t Times14 = AesInverseTable[AesForwardSBox[X]] & 0xFF;
        // Multiplies x by 0e bit by bit: A is doubled at each step and added by XOR where B has a
        // bit set. For x = 1, A runs 1, 2, 4, 8 and bits 1 to 3 add 02 ^ 04 ^ 08 = 0e. The 0x1B
        // brings a doubled value that overflowed back into the byte.
        uint8_t Expected = 0, A = static_cast<uint8_t>(X);
        for (int Bit = 0, B = 0x0E; Bit < 8;
             ++Bit, B >>= 1, A = static_cast<uint8_t>((A << 1) ^ ((A & 0x80) ? 0x1B : 0)))
            if (B & 1)
                Expected ^= A;
        EXPECT_EQ(Times14, Expected);
    }
}

// The cipher the engine uses: the same answers whichever implementation it picks, a new key replaces the
// old one whole, and without a key it leaves the output alone.
TEST(AesCipher, Fips197AppendixC1WithEitherImplementationAndAfterRekeying)
{
    for (const bool Hardware : {false, true}) {
        if (Hardware && !AesHardwareAvailable())
            continue;
        SCOPED_TRACE(Hardware ? "hardware" : "table");
        // Set before the cipher is constructed, so that its whole life falls under one choice.
        AesAllowHardware(Hardware);
        TAesCipher Cipher;
        // The output starts with known bytes, so that a Transform without a key shows if it writes
        // anything at all.
        TAesBlock Output = C1Cipher;
        Cipher.Transform(C1Plain.data(), Output.data(), 1);
        EXPECT_EQ(ToHex(Output), ToHex(C1Cipher));

        Cipher.SetEncryptKey(C1Key);
        Cipher.Transform(C1Plain.data(), Output.data(), 1);
        EXPECT_EQ(ToHex(Output), ToHex(C1Cipher));
        // The same object turns from encryption to decryption with no reset between; round keys
        // left over from the first key would spoil the plaintext.
        Cipher.SetDecryptKey(C1Key);
        Cipher.Transform(Output.data(), Output.data(), 1);
        EXPECT_EQ(ToHex(Output), ToHex(C1Plain));
    }
    // The permission outlives the cipher, so it is given back for tests that run later in this
    // process.
    AesAllowHardware(true);
}
