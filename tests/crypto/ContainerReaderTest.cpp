// The streaming reader: the same checks as the whole-file decryption, in the same order, and pieces that
// add up to the text across every piece boundary.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TempDir.h"
#include "crypto/Container.h"
#include "crypto/ContainerReader.h"
#include "util/Unicode.h"

namespace fs = std::filesystem;

namespace {

String S(const fs::path& Path)
{
    // The path's bytes are read as UTF-8, so the temporary folder's name has to be valid UTF-8
    // too.
    return Utf8ToString(Path.string());
}

// Steps of 7 through 26 letters give a, h, o, v, c and so on, repeating after 26 bytes. As 26 is
// no multiple of 16, neighbouring cipher blocks hold different text, and a lost or swapped block
// shows in the comparison.
std::string Pattern(size_t Size)
{
    std::string Text(Size, '\0');
    for (size_t Index = 0; Index < Size; ++Index)
        Text[Index] = static_cast<char>('a' + Index * 7 % 26);
    return Text;
}

// All pieces of one pass joined; Pieces counts them.
std::string ReadAll(TContainerReader& Reader, int& Pieces)
{
    std::string Text;
    Pieces = 0;
    // Next returns false at the end of the text and also after a failure, so a caller that must
    // tell the two apart asks Failed() afterwards.
    for (std::span<const uint8_t> Piece; Reader.Next(Piece); ++Pieces)
        Text.append(reinterpret_cast<const char*>(Piece.data()), Piece.size());
    return Text;
}

class ContainerReader : public testing::Test
{
protected:
    TTempDir Dir;

    // Writes plain.txt and c.vyk anew on each call and returns the container's bytes. Tests that
    // open c.vyk by name ignore the result. Text must not be empty, as a result of 0 counts as a
    // failure here.
    std::string Encrypted(const std::string& Text, const String& Password = u"pw")
    {
        const fs::path Plain = Dir.WriteFile("plain.txt", Text);
        EXPECT_GT(EncryptFileToContainer(S(Plain), S(Dir / "c.vyk"), Password, nullptr), 0);
        return ReadFileBytes(Dir / "c.vyk");
    }
};

TEST_F(ContainerReader, PiecesAddUpToTheTextAcrossPieceBoundaries)
{
    constexpr size_t Piece = TContainerReader::PieceSize;
    for (const size_t Size :
         {size_t{1}, size_t{15}, size_t{16}, size_t{17}, Piece - 1, Piece, Piece + 1, 3 * Piece + 5}) {
        SCOPED_TRACE(Size);
        const std::string Text = Pattern(Size);
        Encrypted(Text);
        // The reader lives inside the loop body, so its container is closed again before the next
        // round encrypts over c.vyk.
        TContainerReader Reader;
        TFileReport Report;
        ASSERT_EQ(Reader.Open(S(Dir / "c.vyk"), u"pw", Report), fcNone);
        EXPECT_EQ(Reader.PlainSize(), static_cast<int64_t>(Size));
        int Pieces = 0;
        EXPECT_EQ(ReadAll(Reader, Pieces), Text);
        // Division rounded up: a text of exactly Piece bytes comes in one piece, Piece + 1 in two
        // and 3 * Piece + 5 in four, with no empty piece at the end.
        EXPECT_EQ(Pieces, static_cast<int>((Size + Piece - 1) / Piece));
        EXPECT_FALSE(Reader.Failed());
        // A second pass gives the same.
        Reader.Rewind();
        EXPECT_EQ(ReadAll(Reader, Pieces), Text);
    }
}

TEST_F(ContainerReader, ChecksBeforeTheFirstPieceAsTheWholeFileDecryptionDoes)
{
    const std::string Whole = Encrypted(std::string(99, 'x') + "\n"); // 100 bytes: 12 bytes of fill
    // Three bytes of magic and four of tag. The size field fills bytes 7 to 14 and the body starts
    // at 15, which is where the cases below cut and join.
    const std::string Header = Whole.substr(0, 7);
    // Eight bytes, lowest first: 20 becomes 14 00 00 and so on in hex, -10 becomes F6 followed by
    // seven FF.
    const auto Size = [](int64_t Value) {
        std::string Field(8, '\0');
        for (int Index = 0; Index < 8; ++Index)
            Field[Index] = static_cast<char>(static_cast<uint64_t>(Value) >> (8 * Index));
        return Field;
    };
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
    // Stated and Body stay 0 where a check fails before the sizes are reported. A stated 20 needs
    // two blocks of the seven, and bytes 20 to 31 are then text instead of fill, yet the cause is
    // fcNone.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Dir.WriteFile("case.vyk", Case.Bytes);
        TContainerReader Reader;
        TFileReport Report;
        EXPECT_EQ(Reader.Open(S(Dir / "case.vyk"), u"pw", Report), Case.Cause);
        EXPECT_EQ(Report.Cause, Case.Cause);
        EXPECT_EQ(Report.StatedSize, Case.Stated);
        EXPECT_EQ(Report.BodySize, Case.Body);
        int Pieces = 0;
        const std::string Text = ReadAll(Reader, Pieces);
        // A wrong password still lets the pieces through at the stated length, and the damage in
        // the last block leaves the first 16 bytes readable. The other causes give no piece at
        // all, fcIncomplete included.
        if (Case.Cause == fcNone || Case.Cause == fcWrongPassword) {
            EXPECT_EQ(Text.size(), static_cast<size_t>(Case.Stated));
            EXPECT_EQ(Text.substr(0, 16), std::string(16, 'x'));
        } else {
            EXPECT_EQ(Pieces, 0);
        }
    }
}

TEST_F(ContainerReader, AWrongPasswordIsToldByTheFillAndTheRightOneIsNot)
{
    // 17 bytes leave 15 bytes of fill in the second block, plenty to expose a wrong password.
    Encrypted("seventeen bytes!!", u"right password");
    TFileReport Report;
    {
        TContainerReader Right;
        EXPECT_EQ(Right.Open(S(Dir / "c.vyk"), u"right password", Report), fcNone);
        // The open container is held against other exclusive readers.
        TContainerReader Meanwhile;
        EXPECT_EQ(Meanwhile.Open(S(Dir / "c.vyk"), u"right password", Report), fcInUse);
    }
    // Right went out of scope above and released the container. Opened while it was still held,
    // this would give fcInUse and say nothing about the password.
    TContainerReader Wrong;
    EXPECT_EQ(Wrong.Open(S(Dir / "c.vyk"), u"wrong password", Report), fcWrongPassword);
}

TEST_F(ContainerReader, NamesWhatIsNotAContainerFile)
{
    fs::create_directory(Dir / "folder.vyk");
    TFileReport Report;
    TContainerReader Reader;
    EXPECT_EQ(Reader.Open(S(Dir / "missing.vyk"), u"pw", Report), fcNotFound);
    EXPECT_EQ(Reader.Open(S(Dir / "folder.vyk"), u"pw", Report), fcNotRegular);
    EXPECT_EQ(Report.FoundKind, fkFolder);
    // After a failed Open the reader has nothing to hand out, and Next says so with false.
    std::span<const uint8_t> Piece;
    EXPECT_FALSE(Reader.Next(Piece));
}

TEST_F(ContainerReader, AContainerCutWhileReadFailsInsteadOfEndingEarly)
{
    const std::string Whole = Encrypted(Pattern(3 * TContainerReader::PieceSize));
    TContainerReader Reader;
    TFileReport Report;
    ASSERT_EQ(Reader.Open(S(Dir / "c.vyk"), u"pw", Report), fcNone);
    std::span<const uint8_t> Piece;
    ASSERT_TRUE(Reader.Next(Piece));
    // The cut leaves the header and two full pieces, so the second Next still succeeds and the
    // third finds its bytes gone.
    fs::resize_file(Dir / "c.vyk", Whole.size() - TContainerReader::PieceSize);
    ASSERT_TRUE(Reader.Next(Piece));
    EXPECT_FALSE(Reader.Next(Piece));
    EXPECT_TRUE(Reader.Failed());
}

} // namespace
