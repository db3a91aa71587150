// The second container format through the real program: it prints what the original prints, writes only
// verified text (as text only once the whole container is verified).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

// Encrypts texts in both container formats and compares what decryption prints, then damages
// second-format containers and checks status, message and output. The fixture runs the program
// through RunCli with the password on standard input; texts and containers lie in one temporary
// folder, the captured streams in another. Chunk and Header tie the test data to the container's
// layout: they put characters across chunk borders and damage into a chosen chunk, so they must
// match the format.
constexpr std::size_t Chunk = 64 * 1024;
constexpr std::size_t Header = 132;

class CliFormat2 : public testing::Test
{
protected:
    TCliRun Run(const std::vector<std::string>& Args, const std::string& Input)
    {
        return RunCli(Args, Input, Scratch.Path());
    }
    TCliRun Decrypt(const fs::path& File, const std::string& PasswordLine, bool Raw = false)
    {
        std::vector<std::string> Args{"decrypt", "--password-stdin", File.string()};
        if (Raw)
            Args.push_back("--raw");
        return Run(Args, PasswordLine);
    }

    TTempDir Dir;
    TTempDir Scratch;
};

// Appends whole pieces until Size is reached, then cuts the surplus: Repeat("ab", 5) grows to
// "ababab" and returns "ababa". An empty Piece with a Size above 0 would loop without end.
std::string Repeat(const std::string& Piece, std::size_t Size)
{
    std::string Text;
    while (Text.size() < Size)
        Text += Piece;
    Text.resize(Size);
    return Text;
}

// Bytes with one bit changed: a replaced byte could happen to be the one that was there.
std::string Flipped(std::string Bytes, std::size_t At)
{
    // XOR with a non-zero mask changes whatever value was there. At must lie below the size; Bytes
    // is a copy, so the caller's container stays whole for the next case.
    Bytes[At] = static_cast<char>(Bytes[At] ^ 0x10);
    return Bytes;
}

// Whatever a text's encoding and however its chunks cut it, both formats print it alike.
TEST_F(CliFormat2, PrintsEveryTextAsTheOriginalFormatDoes)
{
    // The first chunk ends at offset 65535. The euro sign starts there and leaves two bytes to the
    // next chunk; the surrogate pair starts at 2 + 65532 = 65534 and is cut between its halves.
    // Texts holding zero bytes need an explicit length, or they would end at the first one.
    const struct
    {
        const char* Name;
        std::string Bytes;
    } Cases[] = {
        {"utf8 with mark", "\xEF\xBB\xBF\xC3\x84pfel\r\nBirnen"},
        {"utf8 without mark", "Gr\xC3\xBC\xC3\x9F"
                              "e\n"},
        {"windows-1252", "caf\xE9 \x80\n"},
        {"utf16be with mark", std::string("\xFE\xFF\0H\0i\0\r\0\n", 10)},
        {"old mac line ends", "one\rtwo\r"},
        {"a euro sign across the first chunk's end", Repeat("a", Chunk - 1) + "\xE2\x82\xAC\n" + Repeat("b", 70)},
        {"CR LF across the first chunk's end", Repeat("c", Chunk - 1) + "\r\n" + Repeat("d", 10)},
        {"a surrogate pair across the first chunk's end",
         std::string("\xFF\xFE", 2) + Repeat(std::string("x\0", 2), Chunk - 4) + std::string("\x3D\xD8\x11\xDD", 4)},
        {"windows-1252 only after the first chunk", Repeat("\xC3\xA4", Chunk + 2) + "caf\xE9\n"},
        {"three chunks without a last line end", Repeat("three chunks\n", 3 * Chunk + 5)},
    };
    std::vector<std::string> Originals{"encrypt", "--password-stdin"};
    std::vector<std::string> Seconds{"encrypt", "--format", "2", "--password-stdin"};
    for (std::size_t I = 0; I < std::size(Cases); ++I) {
        // The formats get different base names because both containers end in .vyk and would
        // otherwise share one path.
        Originals.push_back(Dir.WriteFile("one" + std::to_string(I) + ".txt", Cases[I].Bytes).string());
        Seconds.push_back(Dir.WriteFile("two" + std::to_string(I) + ".txt", Cases[I].Bytes).string());
    }
    ASSERT_EQ(Run(Originals, "pw\n").ExitStatus, 0);
    const TCliRun Written = Run(Seconds, "pw\n");
    ASSERT_EQ(Written.ExitStatus, 0) << Written.Err;
    for (std::size_t I = 0; I < std::size(Cases); ++I) {
        SCOPED_TRACE(Cases[I].Name);
        const fs::path Second = Dir / ("two" + std::to_string(I) + ".vyk");
        // Without this look at the leading bytes, an ignored --format would compare the original
        // format with itself and pass.
        EXPECT_EQ(ReadFileBytes(Second).substr(0, 8), std::string("VYK\x54\x59\x6F\x32\x02", 8));
        const TCliRun Original = Decrypt(Dir / ("one" + std::to_string(I) + ".vyk"), "pw\n");
        const TCliRun New = Decrypt(Second, "pw\n");
        ASSERT_EQ(New.ExitStatus, 0) << New.Err;
        EXPECT_EQ(New.Out, Original.Out);
    }
    const std::size_t Last = std::size(Cases) - 1;
    // --raw must give back the file's own bytes, here 3 * 65536 + 5 = 196613, without conversion
    // for display.
    const TCliRun Raw = Decrypt(Dir / ("two" + std::to_string(Last) + ".vyk"), "pw\n", true);
    EXPECT_EQ(Raw.Out, Cases[Last].Bytes);
}

TEST_F(CliFormat2, DamageEndsWithAMessageAndOnlyVerifiedText)
{
    const std::string Lines = Repeat("0123456789\n", 3 * Chunk + 100);
    // A byte-order mark decides the encoding at the first byte: the first pass must still read to the end.
    for (const std::string& Text : {Lines, "\xEF\xBB\xBF" + Lines}) {
        SCOPED_TRACE(Text.size() == Lines.size() ? "no mark" : "UTF-8 mark");
        Dir.WriteFile("t.txt", Text);
        ASSERT_EQ(Run({"encrypt", "--format=2", "--password-stdin", (Dir / "t.txt").string()}, "richtig\n").ExitStatus,
                  0);
        const std::string Good = ReadFileBytes(Dir / "t.vyk");
        // A full chunk takes 65536 + 17 = 65553 bytes in the container. The third starts at 132 +
        // 2 * 65553 = 131238, so the change at 131243 leaves the first two intact.
        const std::size_t Stored = Chunk + 17;
        const struct
        {
            const char* Name;
            std::string Bytes;
            const char* Password;
            const char* Words;
            std::size_t Verified; // bytes of text written before the damage showed
        } Cases[] = {
            {"wrong password", Good, "richtiG\n", "wrong password", 0},
            {"third chunk changed", Flipped(Good, Header + 2 * Stored + 5), "richtig\n",
             "a chunk failed authentication", 2 * Chunk},
            {"cut", Good.substr(0, Good.size() - 1), "richtig\n", "cut short", 0},
            {"extended", Good + "more", "richtig\n", "extra bytes", 0},
            {"header changed", Flipped(Good, 30), "richtig\n", "header", 0},
        };
        for (const auto& Case : Cases) {
            SCOPED_TRACE(Case.Name);
            const auto Damaged = Dir.WriteFile("damaged.vyk", Case.Bytes);
            const TCliRun Opened = Decrypt(Damaged, Case.Password, true);
            EXPECT_EQ(Opened.ExitStatus, 1);
            EXPECT_NE(Opened.Err.find(Case.Words), std::string::npos) << Opened.Err;
            // Raw output may precede the failure: 131072 bytes for the damaged third chunk, but
            // none when the length, header or password is wrong.
            EXPECT_EQ(Opened.Out, Text.substr(0, Case.Verified));
            // Text is printed only after a first pass has verified the whole container.
            const TCliRun AsText = Decrypt(Damaged, Case.Password);
            EXPECT_EQ(AsText.ExitStatus, 1);
            EXPECT_NE(AsText.Err.find(Case.Words), std::string::npos) << AsText.Err;
            EXPECT_EQ(AsText.Out, "");
        }
    }
}

TEST_F(CliFormat2, TakesPasswordsOutsideWindows1252)
{
    const std::string Password = "\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87-\xE5\xAF\x86\xE7\xA0\x81\n";
    Dir.WriteFile("k.txt", "geheim\n");
    // The original format must refuse this password; the next run differs only in the format, so
    // the refusal cannot come from the file.
    EXPECT_EQ(Run({"encrypt", "--password-stdin", (Dir / "k.txt").string()}, Password).ExitStatus, 1);
    ASSERT_EQ(Run({"encrypt", "--format", "2", "--password-stdin", (Dir / "k.txt").string()}, Password).ExitStatus, 0);
    EXPECT_EQ(Decrypt(Dir / "k.vyk", Password).Out, "geheim\n");
    // The same first 16 bytes, and a password that only the original's substitutes would make equal.
    EXPECT_EQ(Decrypt(Dir / "k.vyk", "\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87-\xE5\xAF\x86\xE7\xA0\x82\n").ExitStatus, 1);
    EXPECT_EQ(Decrypt(Dir / "k.vyk", std::string(4, '?') + "-" + std::string(2, '?') + "\n").ExitStatus, 1);
}

} // namespace
