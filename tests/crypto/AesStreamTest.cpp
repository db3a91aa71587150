/*
 * Checks how AesEncryptStream and AesDecryptStream move whole streams: which part of the source
 * they take, what they write, when they report progress, and how Escape, short transfers and
 * over-large counts end them. The fixture sets the hardware switch before each test body and puts
 * it back afterwards, so each test runs once with the table cipher and once with the processor's
 * instructions. Expected ciphertext comes from OpenSslAes128Ecb over the zero-filled plaintext.
 * Stream stubs and a simulated Escape key bring about the endings that ordinary memory streams
 * would not.
 */
#include <gtest/gtest.h>

#include "OpenSslAes.h"
#include "SimulatedKeyState.h"
#include "TestStreams.h"
#include "crypto/Aes.h"

namespace {

const TAesKey128 Key = {'s', 't', 'r', 'e', 'a', 'm', ' ', 'k', 'e', 'y', 0, 0, 0, 0, 0, 0};

// The 26-letter cycle is out of step with the 16-byte blocks: a block's content comes back only
// after 208 bytes, or 13 blocks. Neighbouring blocks therefore differ, and a swapped or repeated
// one shows up in the comparison.
std::string Pattern(size_t Size)
{
    std::string Bytes(Size, '\0');
    for (size_t I = 0; I < Size; ++I)
        Bytes[I] = static_cast<char>('a' + I % 26);
    return Bytes;
}

// Rounds the length up to whole blocks: 33 bytes become 48, while 32 and 0 stay as they are.
std::string ZeroFilled(std::string Bytes)
{
    Bytes.resize((Bytes.size() + 15) / 16 * 16, '\0');
    return Bytes;
}

// Records the source position at each progress call.
struct TProgressLog
{
    std::vector<int64_t> Positions;
    // The returned callback holds a pointer to this log, so the log must outlive it. It returns
    // true at each call.
    TProgressProc Proc()
    {
        return [this](TStream& Source) {
            Positions.push_back(Source.GetPosition());
            return true;
        };
    }
};

// Both the table cipher and, where present, the processor's instructions drive the loops.
class AesStreamTest : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // Skipping here keeps the test body from running, so the instructions are not used on a
        // processor without them.
        if (GetParam() && !AesHardwareAvailable())
            GTEST_SKIP() << "no AES instructions on this processor";
        AesAllowHardware(GetParam());
    }
    // Switches the hardware back on, so that a table run does not affect the tests after it.
    void TearDown() override { AesAllowHardware(true); }
};

} // namespace

TEST_P(AesStreamTest, CountZeroTransformsTheWholeSourceFromItsStart)
{
    struct TCase
    {
        size_t Size;
        int64_t StartPosition;
        // Where the source stands at each report, one entry per full block: 33 bytes report at 16
        // and 32, and the last byte goes unreported.
        std::vector<int64_t> ProgressPositions;
    };
    const TCase Cases[] = {
        {0, 0, {}},         {5, 0, {}},        {16, 0, {16}},
        {32, 0, {16, 32}},  {33, 0, {16, 32}}, // no report after the final short block
        {40, 23, {16, 32}},                    // rewound first
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "size " << Case.Size << " from " << Case.StartPosition);
        const std::string Plain = Pattern(Case.Size);
        TMemoryStream Source;
        TMemoryStream Dest;
        Fill(Source, Plain);
        Source.SetPosition(Case.StartPosition);
        TProgressLog Log;
        ASSERT_TRUE(AesEncryptStream(Source, Key, Dest, 0, Log.Proc()));
        EXPECT_EQ(Contents(Dest), OpenSslAes128Ecb(Key.data(), ZeroFilled(Plain), true));
        EXPECT_EQ(Log.Positions, Case.ProgressPositions);
        // The source ends at its real size, not at the size rounded up to whole blocks.
        EXPECT_EQ(Source.GetPosition(), static_cast<int64_t>(Case.Size));

        TMemoryStream Decrypted;
        Dest.SetPosition(0);
        ASSERT_TRUE(AesDecryptStream(Dest, Key, Decrypted, 0, nullptr));
        EXPECT_EQ(Contents(Decrypted), ZeroFilled(Plain)); // the zero fill stays
    }
}

TEST_P(AesStreamTest, ExplicitCountIsCutToWhatRemainsAndNegativeDoesNothing)
{
    const std::string Plain = Pattern(64);
    struct TCase
    {
        int64_t Start;
        int64_t Count;
        // The plaintext bytes taken before the zero fill. From position 10 of 64 a count of 1000
        // is cut to 54; a negative count, or a start at the end, takes nothing and still succeeds.
        size_t ExpectedPlainBytes;
    };
    const TCase Cases[] = {{0, 20, 20}, {10, 1000, 54}, {0, -5, 0}, {64, 16, 0}, {48, 16, 16}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "start " << Case.Start << " count " << Case.Count);
        TMemoryStream Source;
        TMemoryStream Dest;
        Fill(Source, Plain);
        Source.SetPosition(Case.Start);
        ASSERT_TRUE(AesEncryptStream(Source, Key, Dest, Case.Count, nullptr));
        const std::string Expected = Plain.substr(Case.Start, Case.ExpectedPlainBytes);
        EXPECT_EQ(Contents(Dest), Expected.empty() ? "" : OpenSslAes128Ecb(Key.data(), ZeroFilled(Expected), true));
    }
}

TEST_P(AesStreamTest, CountsBeyondThirtyTwoBitsRaiseBeforeAnythingMoves)
{
    struct TCase
    {
        // The size the source claims, which can be far more than the 64 bytes put into it.
        int64_t ReportedSize;
        int64_t Count;
        bool Raises;
    };
    const TCase Cases[] = {
        {64, int64_t(1) << 31, true},        // explicit count too large
        {(int64_t(1) << 31) + 16, 16, true}, // remaining length too large
        {(int64_t(1) << 31) - 1, 16, false}, // just inside
        {64, -(int64_t(1) << 31) - 1, true}, // below the signed range
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "size " << Case.ReportedSize << " count " << Case.Count);
        for (const bool Encrypt : {true, false}) {
            THugeSource Source(Case.ReportedSize);
            Fill(Source, Pattern(64));
            TMemoryStream Dest;
            const auto Run = [&] {
                return Encrypt ? AesEncryptStream(Source, Key, Dest, Case.Count, nullptr)
                               : AesDecryptStream(Source, Key, Dest, Case.Count, nullptr);
            };
            if (Case.Raises) {
                EXPECT_THROW(Run(), ERangeError);
                // The range check has to come before the first read and the first write, so a
                // refused call leaves no partial output.
                EXPECT_EQ(Source.Reads, 0);
                EXPECT_EQ(Dest.GetSize(), 0);
            } else {
                // Only the absence of an exception counts here; the returned value is left open.
                EXPECT_NO_THROW(Run());
            }
        }
    }
}

TEST_P(AesStreamTest, ShortReadsAndWritesFail)
{
    // A source that claims more than it holds gives a short read mid-way.
    THugeSource Lying(64);
    Fill(Lying, Pattern(40));
    Lying.SetPosition(0);
    TMemoryStream Dest;
    EXPECT_FALSE(AesEncryptStream(Lying, Key, Dest, 64, nullptr));
    EXPECT_EQ(Dest.GetSize(), 32); // blocks written before the stop stay

    // Here the shortage falls into the final short block: after two full blocks 8 bytes are due,
    // and only 4 are there.
    THugeSource LyingShortTail(40);
    Fill(LyingShortTail, Pattern(36));
    TMemoryStream Dest2;
    EXPECT_FALSE(AesEncryptStream(LyingShortTail, Key, Dest2, 40, nullptr));

    for (const bool Encrypt : {true, false}) {
        SCOPED_TRACE(Encrypt ? "encrypt" : "decrypt");
        TMemoryStream Source;
        Fill(Source, Pattern(64));
        // Has room for two and a half blocks, so the third is written in part. Those 8 bytes stay,
        // which gives 40 below and not 32.
        TFillingStream Full(40);
        const bool Result =
            Encrypt ? AesEncryptStream(Source, Key, Full, 0, nullptr) : AesDecryptStream(Source, Key, Full, 0, nullptr);
        EXPECT_FALSE(Result);
        EXPECT_EQ(Full.GetSize(), 40);
    }
}

TEST_P(AesStreamTest, DecryptionTakesWholeBlocksOnly)
{
    TMemoryStream Source;
    TMemoryStream Dest;
    Fill(Source, Pattern(64));
    // Encryption would fill a count of 20 up to 32 bytes; decryption refuses it before it reads,
    // so neither stream moves.
    EXPECT_FALSE(AesDecryptStream(Source, Key, Dest, 20, nullptr));
    EXPECT_EQ(Dest.GetSize(), 0);
    EXPECT_EQ(Source.GetPosition(), 0);
}

// Escape is tested after each full block, once that block has been written. With one query reading
// up, a 40-byte source ends after its second block, at 32 bytes. A stop after the last full block
// still makes encryption fail although all 64 bytes are out, whereas decryption counts any stop as
// success.
TEST_P(AesStreamTest, EscapeStopsEncryptionWithFailureAndDecryptionWithSuccess)
{
    struct TCase
    {
        const char* Name;
        size_t Size;
        int UpForQueries; // Escape reads as up this many times, then down
        bool EncryptResult;
        int64_t EncryptWritten;
        bool DecryptResult;
        int64_t DecryptWritten;
    };
    const TCase Cases[] = {
        {"held from the start", 64, 0, false, 16, true, 16},
        {"after the last full block", 64, 3, false, 64, true, 64},
        {"never tested after a final short block", 10, 0, true, 16, true, 16},
        {"after the second of three", 40, 1, false, 32, true, 32},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TSimulatedKeyState Keys;
        TMemoryStream Source;
        TMemoryStream Cipher;
        Fill(Source, Pattern(Case.Size));
        Keys.PressEscapeAfter(Case.UpForQueries);
        EXPECT_EQ(AesEncryptStream(Source, Key, Cipher, 0, nullptr), Case.EncryptResult);
        EXPECT_EQ(Cipher.GetSize(), Case.EncryptWritten);

        // Decrypt a complete ciphertext of the same size.
        Keys.SetEscapeDown(false);
        // More queries than the loops here make, so Escape stays up while the whole ciphertext is
        // produced.
        Keys.PressEscapeAfter(1 << 30);
        TMemoryStream Whole;
        Source.SetPosition(0);
        ASSERT_TRUE(AesEncryptStream(Source, Key, Whole, 0, nullptr));
        Whole.SetPosition(0);
        // Starts the count afresh, so that the queries made while producing the ciphertext are not
        // counted.
        Keys.PressEscapeAfter(Case.UpForQueries);
        TMemoryStream Plain;
        EXPECT_EQ(AesDecryptStream(Whole, Key, Plain, 0, nullptr), Case.DecryptResult);
        EXPECT_EQ(Plain.GetSize(), Case.DecryptWritten);
    }
}

// The loops work on several blocks at once; what anyone sees must still be one block at a time. Sizes and
// stops lie around the edges of the eight-block groups and of the loops' 64-block reads.
TEST_P(AesStreamTest, SeveralBlocksAtOnceLookLikeOneAtATime)
{
    const size_t Sizes[] = {16, 7 * 16, 8 * 16 + 3, 9 * 16, 63 * 16, 64 * 16, 65 * 16 + 15, 200 * 16};
    const int Stops[] = {0, 6, 7, 8, 62, 63, 64, 65, 150, -1}; // Escape down after this block; -1: never
    for (const size_t Size : Sizes) {
        const std::string Plain = Pattern(Size);
        const std::string Cipher = OpenSslAes128Ecb(Key.data(), ZeroFilled(Plain), true);
        for (const int Stop : Stops) {
            SCOPED_TRACE(testing::Message() << Size << " bytes, Escape after block " << Stop);
            for (const bool Encrypt : {true, false}) {
                SCOPED_TRACE(Encrypt ? "encrypt" : "decrypt");
                // The short last block counts for decryption but not for encryption: 131 bytes are
                // 8 full blocks of plaintext, but their ciphertext is 144 bytes and 9 full blocks.
                const int64_t FullBlocks = static_cast<int64_t>((Encrypt ? Size : Cipher.size()) / 16);
                // A stop beyond the last full block is never reached. With 131 bytes and Stop 8,
                // encryption runs to its end, while decryption stops after its ninth block.
                const bool Stopped = Stop >= 0 && Stop < FullBlocks;
                // Stop is the number of queries that read up, and the next one ends the loop: Stop
                // 6 gives seven blocks.
                const int64_t Reported = Stopped ? Stop + 1 : FullBlocks;
                std::vector<int64_t> Expected;
                for (int64_t Block = 1; Block <= Reported; ++Block)
                    Expected.push_back(16 * Block);
                TSimulatedKeyState Keys;
                Keys.PressEscapeAfter(Stop >= 0 ? Stop : 1 << 30);
                TMemoryStream Source;
                Fill(Source, Encrypt ? Plain : Cipher);
                TMemoryStream Dest;
                TProgressLog Log;
                const bool Result = Encrypt ? AesEncryptStream(Source, Key, Dest, 0, Log.Proc())
                                            : AesDecryptStream(Source, Key, Dest, 0, Log.Proc());
                EXPECT_EQ(Result, Encrypt ? !Stopped : true);
                EXPECT_EQ(Log.Positions, Expected);
                const int64_t Moved = Stopped ? 16 * Reported : static_cast<int64_t>(Encrypt ? Size : Cipher.size());
                // The loops read ahead, so after a stop the source has to stand behind the last
                // reported block and not behind the last one read.
                EXPECT_EQ(Source.GetPosition(), Moved);
                const std::string& Whole = Encrypt ? Cipher : ZeroFilled(Plain);
                EXPECT_EQ(Contents(Dest), Whole.substr(0, Stopped ? 16 * Reported : Whole.size()));
            }
        }
    }
}

TEST_P(AesStreamTest, ExceptionsFromStreamsPassThrough)
{
    TMemoryStream Source;
    Fill(Source, Pattern(64));
    // Takes 16 bytes and then raises instead of writing short. The exception must reach the caller
    // and not turn into a false result.
    TFillingStream Raising(16, true);
    EXPECT_THROW(AesEncryptStream(Source, Key, Raising, 0, nullptr), EStreamError);
}

INSTANTIATE_TEST_SUITE_P(Cipher, AesStreamTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& Info) { return Info.param ? "Hardware" : "Table"; });
