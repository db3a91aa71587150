// The streaming readers of both formats behind one interface: the factory's choice, the checks before the
// first piece (those of the whole-file decryption, in its order), pieces that add up to the text across
// every piece boundary, rewinding, and reads that fail when the file changes under them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "TempDir.h"
#include "crypto/Container.h"
#include "crypto/Format1Reader.h"
#include "crypto/Format2File.h"
#include "crypto/Format2Keys.h"
#include "crypto/PlainReader.h"
#include "util/Unicode.h"

namespace fs = std::filesystem;

namespace {

// Keys in Encrypted and in the fixture use these parameters. Right in the wrong-password test is
// built without them and still opens such a container.
constexpr TFormat2Params Quick{1, 64 * 1024};

String S(const fs::path& Path)
{
    return Utf8ToString(Path.string());
}

// Steps of 7 through the alphabet give a, h, o, v, c and repeat after 26 bytes, so neighbouring
// 16-byte blocks differ and a lost or doubled one shows. A shorter pattern is the start of a
// longer one, which the damaged-chunk test relies on.
std::string Pattern(size_t Size)
{
    std::string Text(Size, '\0');
    for (size_t Index = 0; Index < Size; ++Index)
        Text[Index] = static_cast<char>('a' + Index * 7 % 26);
    return Text;
}

// All pieces of one pass joined; Pieces counts them.
std::string ReadAll(TPlainReader& Reader, int& Pieces)
{
    std::string Text;
    Pieces = 0;
    // Next returns false at the end and on a failure alike, so the joined text alone does not
    // prove a complete pass; callers also look at Failed or FailCause.
    for (std::span<const uint8_t> Piece; Reader.Next(Piece); ++Pieces) {
        EXPECT_FALSE(Piece.empty());
        Text.append(reinterpret_cast<const char*>(Piece.data()), Piece.size());
    }
    return Text;
}

// The bytes of one piece for each format's reader.
size_t PieceSizeOf(int Format)
{
    return Format == 1 ? static_cast<size_t>(TFormat1Reader::PieceSize) : Format2::ChunkSize;
}

class PlainReader : public testing::Test
{
protected:
    TTempDir Dir;
    TFormat2Keys Keys{u"pw", Quick};

    // The container c.vyk of Text in Format, and its bytes.
    std::string Encrypted(int Format, const std::string& Text, const String& Password = u"pw")
    {
        const fs::path Plain = Dir.WriteFile("plain.txt", Text);
        TFileReport Report;
        if (Format == 1) {
            // The count must be above zero, so an empty Text would fail here; the empty case runs
            // through format 2 alone.
            EXPECT_GT(EncryptFileToContainer(S(Plain), S(Dir / "c.vyk"), Password, nullptr), 0);
        } else {
            // The writer stretches its own keys: deriving through the fixture's Keys would raise
            // the count that a later test compares with 1.
            TFormat2Keys Writing(Password, Quick);
            EXPECT_EQ(EncryptFileToContainer2(S(Plain), S(Dir / "c.vyk"), Writing, {}, Report),
                      static_cast<int64_t>(Text.size()));
        }
        return ReadFileBytes(Dir / "c.vyk");
    }

    // The reader comes back even when Open reports a failure, so that a test can check that it
    // hands out nothing.
    std::unique_ptr<TPlainReader> Opened(const fs::path& Path, TFileCause Expected, const String& Password = u"pw")
    {
        auto Reader = PlainReaderFor(S(Path));
        TFileReport Report;
        EXPECT_EQ(Reader->Open(S(Path), {Password, &Keys}, Report), Expected);
        return Reader;
    }
};

TEST_F(PlainReader, PiecesAddUpToTheTextAcrossPieceBoundariesInEitherFormat)
{
    for (const int Format : {1, 2}) {
        const size_t Piece = PieceSizeOf(Format);
        // 15, 16 and 17 straddle one cipher block; the sizes around Piece do the same for a piece
        // boundary.
        for (const size_t Size :
             {size_t{1}, size_t{15}, size_t{16}, size_t{17}, Piece - 1, Piece, Piece + 1, 3 * Piece + 5}) {
            SCOPED_TRACE(testing::Message() << "format " << Format << ", " << Size << " bytes");
            const std::string Text = Pattern(Size);
            Encrypted(Format, Text);
            auto Reader = PlainReaderFor(S(Dir / "c.vyk"));
            EXPECT_EQ(Reader->Format(), Format);
            EXPECT_EQ(Reader->Verifies(), Format == 2);
            TFileReport Report;
            ASSERT_EQ(Reader->Open(S(Dir / "c.vyk"), {u"pw", &Keys}, Report), fcNone);
            EXPECT_EQ(Report.Format, Format);
            EXPECT_EQ(Report.StatedSize, static_cast<int64_t>(Size));
            EXPECT_EQ(Reader->PlainSize(), static_cast<int64_t>(Size));
            int Pieces = 0;
            EXPECT_EQ(ReadAll(*Reader, Pieces), Text);
            // Rounded up: Piece bytes make 1 piece, Piece + 1 make 2 and 3 * Piece + 5 make 4. A
            // text that ends on a boundary gets no extra piece.
            EXPECT_EQ(Pieces, static_cast<int>((Size + Piece - 1) / Piece));
            EXPECT_FALSE(Reader->Failed());
            // A second pass gives the same.
            Reader->Rewind();
            EXPECT_EQ(ReadAll(*Reader, Pieces), Text);
            EXPECT_FALSE(Reader->Failed());
        }
    }
    // Only the second format holds an empty text: its one chunk is verified and hands out nothing.
    Encrypted(2, "");
    auto Reader = Opened(Dir / "c.vyk", fcNone);
    int Pieces = 0;
    EXPECT_EQ(ReadAll(*Reader, Pieces), "");
    EXPECT_EQ(Pieces, 0);
    // No pieces could also mean a failed chunk; only this tells the empty text from an error.
    EXPECT_FALSE(Reader->Failed());
}

TEST_F(PlainReader, TheOriginalFormatChecksBeforeTheFirstPieceAsTheWholeFileDecryptionDoes)
{
    // The container has 127 bytes: 7 of mark, 8 of stated size and 7 blocks of 16. The offsets 7
    // and 15 below cut it at these borders.
    const std::string Whole = Encrypted(1, std::string(99, 'x') + "\n"); // 100 bytes: 12 bytes of fill
    const std::string Header = Whole.substr(0, 7);
    // The size field in little-endian order: 20 becomes 0x14 and seven zero bytes. The cast to
    // unsigned makes the shifts of a negative value well defined, so -10 becomes 0xF6 and seven
    // times 0xFF.
    const auto Size = [](int64_t Value) {
        std::string Field(8, '\0');
        for (int Index = 0; Index < 8; ++Index)
            Field[Index] = static_cast<char>(static_cast<uint64_t>(Value) >> (8 * Index));
        return Field;
    };
    // Stated and Body stay 0 when an earlier check refuses the file. After that Body is the
    // smaller of the stated size and the bytes present: 48 of 100 when cut, 100 rather than 112
    // when whole, 20 for the reduced size.
    const struct
    {
        const char* Name;
        std::string Bytes;
        TFileCause Cause;
        int64_t Stated;
        int64_t Body;
    } Cases[] = {
        {"two bytes", "VY", fcTooShort, 0, 0},
        {"wrong magic", "VYX" + Whole.substr(3), fcBadMagic, 0, 0},
        {"wrong tag", "VYK\x54\x59\x6F\x01" + Whole.substr(7), fcBadTag, 0, 0},
        {"fourteen bytes", Whole.substr(0, 14), fcTooShort, 0, 0},
        {"negative size", Header + Size(-10) + Whole.substr(15), fcNegativeSize, 0, 0},
        {"body not whole blocks", Whole.substr(0, Whole.size() - 1), fcBodyNotBlocks, 0, 0},
        {"stated size 0", Header + Size(0) + Whole.substr(15), fcEmpty, 0, 0},
        {"cut on a block boundary", Whole.substr(0, 15 + 48), fcIncomplete, 100, 48},
        {"header only", Whole.substr(0, 15), fcIncomplete, 100, 0},
        {"a flipped bit in the last block", Whole.substr(0, Whole.size() - 3) + "\x01" + Whole.substr(Whole.size() - 2),
         fcWrongPassword, 100, 100},
        {"more blocks than the size needs", Header + Size(20) + Whole.substr(15), fcNone, 20, 20},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Dir.WriteFile("case.vyk", Case.Bytes);
        auto Reader = PlainReaderFor(S(Dir / "case.vyk"));
        EXPECT_EQ(Reader->Format(), 1);
        TFileReport Report;
        EXPECT_EQ(Reader->Open(S(Dir / "case.vyk"), {u"pw", &Keys}, Report), Case.Cause);
        EXPECT_EQ(Report.Cause, Case.Cause);
        EXPECT_EQ(Report.StatedSize, Case.Stated);
        EXPECT_EQ(Report.BodySize, Case.Body);
        int Pieces = 0;
        const std::string Text = ReadAll(*Reader, Pieces);
        // A wrong password is reported by Open but does not stop this format's reader: the text
        // still comes out at its stated length. Both texts reach past 16 bytes, and their first
        // block is unchanged.
        if (Case.Cause == fcNone || Case.Cause == fcWrongPassword) {
            EXPECT_EQ(Text.size(), static_cast<size_t>(Case.Stated));
            EXPECT_EQ(Text.substr(0, 16), std::string(16, 'x'));
        } else {
            EXPECT_EQ(Pieces, 0);
        }
    }
}

// Everything that can be told before a byte is decrypted stops the second format's reader at its opening;
// a damaged chunk stops it at that chunk, after the verified ones before it.
TEST_F(PlainReader, TheSecondFormatChecksTheHeaderPasswordAndLengthBeforeTheFirstPiece)
{
    const size_t Chunk = Format2::ChunkSize;
    // Three chunks, the last of 10 bytes, so the damaged second one has a good chunk on either
    // side and the third must not be handed out after it.
    const std::string Whole = Encrypted(2, Pattern(2 * Chunk + 10));
    // A stored chunk is longer than its text by ChunkOverhead, so the second starts one whole
    // stored chunk after the header.
    const size_t SecondChunk = Format2::HeaderSize + Chunk + Format2::ChunkOverhead;
    std::string Version = Whole;
    // The header's checksum is left as it was, yet the version is what gets reported.
    Version[Format2::VersionOffset] = 3;
    std::string Checksum = Whole;
    Checksum[Format2::SaltOffset] ^= 1;
    std::string KeyCheck = Whole;
    // Reported as a failed key check and not as a damaged header, unlike the changed salt above.
    KeyCheck[Format2::KeyCheckOffset] ^= 1;
    std::string Body = Whole;
    Body[SecondChunk + 5] ^= 1;
    const struct
    {
        const char* Name;
        std::string Bytes;
        TFileCause Opening;
        size_t Verified; // bytes handed out before the failure
        TFileCause Reading;
    } Cases[] = {
        {"cut inside the header", Whole.substr(0, 100), fcTooShort, 0, fcNone},
        {"a later version", Version, fcUnsupportedVersion, 0, fcNone},
        {"a changed header byte", Checksum, fcHeaderDamaged, 0, fcNone},
        {"a changed key check", KeyCheck, fcKeyCheckFailed, 0, fcNone},
        {"the last byte cut", Whole.substr(0, Whole.size() - 1), fcTruncated, 0, fcNone},
        {"a byte appended", Whole + "x", fcTrailingData, 0, fcNone},
        {"a changed byte in the second chunk", Body, fcNone, Chunk, fcChunkDamaged},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Dir.WriteFile("case.vyk", Case.Bytes);
        auto Reader = Opened(Dir / "case.vyk", Case.Opening);
        int Pieces = 0;
        EXPECT_EQ(ReadAll(*Reader, Pieces), Pattern(Case.Verified));
        // A refused opening is not a reading failure: FailCause stays fcNone there, and the cause
        // comes from Open alone.
        EXPECT_EQ(Reader->FailCause(), Case.Reading);
        // Read again from the header, it fails at the same place.
        Reader->Rewind();
        EXPECT_EQ(ReadAll(*Reader, Pieces).size(), Case.Verified);
        EXPECT_EQ(Reader->FailCause(), Case.Reading);
    }
}

TEST_F(PlainReader, AWrongPasswordIsToldAndTheOpenContainerIsHeldInEitherFormat)
{
    for (const int Format : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "format " << Format);
        // 17 bytes take two cipher blocks in the first format, with 15 bytes of fill.
        Encrypted(Format, "seventeen bytes!!", u"right password");
        TFormat2Keys Right(u"right password");
        TFileReport Report;
        {
            // The inner scope ends the hold on the file; with Reader still alive, the next opening
            // would get fcInUse instead of the password's answer.
            auto Reader = PlainReaderFor(S(Dir / "c.vyk"));
            EXPECT_EQ(Reader->Open(S(Dir / "c.vyk"), {u"right password", &Right}, Report), fcNone);
            EXPECT_TRUE(Report.PasswordProven());
            // The open container is held against other exclusive readers.
            auto Meanwhile = PlainReaderFor(S(Dir / "c.vyk"));
            EXPECT_EQ(Meanwhile->Open(S(Dir / "c.vyk"), {u"right password", &Right}, Report), fcInUse);
        }
        // Without the run's keys the reader stretches the password itself.
        auto Wrong = PlainReaderFor(S(Dir / "c.vyk"));
        EXPECT_EQ(Wrong->Open(S(Dir / "c.vyk"), {u"wrong password"}, Report),
                  Format == 1 ? fcWrongPassword : fcKeyCheckFailed);
        // The same Report was used for the successful opening, so a proof left over from it would
        // show here.
        EXPECT_FALSE(Report.KeyProven());
    }
}

TEST_F(PlainReader, TheRunsKeysAreStretchedOnceForAllItsContainers)
{
    Encrypted(2, "one text");
    for (int Pass = 0; Pass < 3; ++Pass)
        Opened(Dir / "c.vyk", fcNone);
    // Three readers opened the container through the shared Keys, and only the first had to
    // derive. The writer's derivation is not counted, as it used its own object.
    EXPECT_EQ(Keys.Derivations(), 1);
}

TEST_F(PlainReader, WhatIsNoContainerFileIsNamedByTheOriginalFormatsReader)
{
    fs::create_directory(Dir / "folder.vyk");
    ASSERT_EQ(::mkfifo((Dir / "fifo.vyk").c_str(), 0600), 0);
    Dir.WriteFile("text.vyk", "just some text");
    const struct
    {
        const char* Name;
        TFileCause Cause;
    } Cases[] = {{"missing.vyk", fcNotFound},
                 {"folder.vyk", fcNotRegular},
                 {"fifo.vyk", fcNotRegular},
                 {"text.vyk", fcBadMagic}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // A FIFO is never opened to look for its mark: that would block.
        auto Reader = Opened(Dir / Case.Name, Case.Cause);
        // The factory does not return null for an unreadable path: it falls back to the first
        // format's reader, whose Open then names the cause.
        EXPECT_EQ(Reader->Format(), 1);
        std::span<const uint8_t> Piece;
        EXPECT_FALSE(Reader->Next(Piece));
    }
}

TEST_F(PlainReader, AContainerCutWhileReadFailsInsteadOfEndingEarlyInEitherFormat)
{
    for (const int Format : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "format " << Format);
        const size_t Piece = PieceSizeOf(Format);
        const std::string Whole = Encrypted(Format, Pattern(3 * Piece));
        auto Reader = Opened(Dir / "c.vyk", fcNone);
        std::span<const uint8_t> Got;
        ASSERT_TRUE(Reader->Next(Got));
        // This removes the last third of the text's length after the first piece was read. Two
        // whole pieces remain; in the second format the third chunk keeps just as many bytes as
        // its overhead.
        fs::resize_file(Dir / "c.vyk", Whole.size() - Piece);
        ASSERT_TRUE(Reader->Next(Got));
        EXPECT_FALSE(Reader->Next(Got));
        // Without this flag the two pieces would pass for the complete text.
        EXPECT_TRUE(Reader->Failed());
        EXPECT_EQ(Reader->FailCause(), Format == 1 ? fcContainerChanged : fcTruncated);
    }
}

} // namespace
