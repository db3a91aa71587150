#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "SimulatedKeyState.h"
#include "TempDir.h"
#include "crypto/Container.h"
#include "crypto/Format1Reader.h"
#include "platform/files/FileSystem.h"
#include "util/StringList.h"

namespace fs = std::filesystem;

namespace {

String S(const fs::path& Path)
{
    return StringFromPath(Path);
}

fs::path MakeContainer(const TTempDir& Dir, const std::string& Plain, const String& Password)
{
    const fs::path Source = Dir.WriteFile("plain.txt", Plain);
    const fs::path Target = Dir / "c.vyk";
    EXPECT_EQ(EncryptFileToContainer(S(Source), S(Target), Password, nullptr), static_cast<int64_t>(Plain.size()));
    fs::remove(Source);
    return Target;
}

void FlipLastBit(const fs::path& Path)
{
    std::fstream File(Path, std::ios::in | std::ios::out | std::ios::binary);
    File.seekg(-1, std::ios::end);
    const char Byte = static_cast<char>(File.get() ^ 1);
    File.seekp(-1, std::ios::end);
    File.put(Byte);
}

} // namespace

// Only a fill long enough to make a lucky wrong password unlikely, under a password that the key holds
// whole, proves the password; the same rule answers for the whole-file and the streaming reader.
TEST(ContainerLinesOptions, ThePasswordIsProvenOnlyByALongEnoughFillAndAWholePassword)
{
    const struct
    {
        size_t Size;
        const char16_t* Written;
        const char16_t* Read;
        TPasswordProof Proof;
    } Cases[] = {
        {100, u"right", u"right", ppProven},   // 12 bytes of fill
        {12, u"right", u"right", ppProven},    // 4 bytes
        {13, u"right", u"right", ppShortFill}, // 3 bytes
        {15, u"right", u"right", ppShortFill}, // 1 byte
        {32, u"right", u"right", ppShortFill}, // no fill at all
        {32, u"right", u"wrong", ppShortFill},
        {100, u"Geheim123Geheim123", u"Geheim123Geheim123", ppPasswordCut},
        {100, u"Geheim123Geheim123", u"Geheim123Geheim12X", ppPasswordCut}, // only 16 characters count
        {100, u"??????", u"\u043F\u0430\u0440\u043E\u043B\u044C", ppPasswordReplaced},
    };
    TTempDir Dir;
    TLinesOptions Options;
    Options.Reading.AllowReplacedPassword = true;
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Size << " bytes, proof " << Case.Proof);
        const fs::path Path = MakeContainer(Dir, std::string(Case.Size, 'p'), Case.Written);
        TStringList Lines;
        TFileReport Report;
        EXPECT_GT(DecryptContainerToLines(S(Path), Case.Read, Lines, nullptr, Report, Options), 0);
        EXPECT_EQ(Report.Cause, fcNone);
        EXPECT_EQ(Report.Proof, Case.Proof);
        EXPECT_EQ(Report.Format, 1);
        TFormat1Reader Reader;
        TFileReport Streamed;
        EXPECT_EQ(Reader.Open(S(Path), {Case.Read}, Streamed, Options.Reading), fcNone);
        EXPECT_EQ(Streamed.Proof, Case.Proof);
    }
    // The fill tells a wrong password: nothing is proven.
    const fs::path Path = MakeContainer(Dir, std::string(100, 'p'), u"right");
    TStringList Lines;
    TFileReport Report;
    EXPECT_GT(DecryptContainerToLines(S(Path), u"wrong", Lines, nullptr, Report), 0);
    EXPECT_EQ(Report.Cause, fcWrongPassword);
    EXPECT_FALSE(Report.KeyProven());
    // Whole blocks beyond the stated size are never checked, whatever the password.
    {
        std::ofstream(Path, std::ios::binary | std::ios::app) << std::string(16, 'x');
        EXPECT_GT(DecryptContainerToLines(S(Path), u"wrong", Lines, nullptr, Report), 0);
        EXPECT_EQ(Report.Cause, fcNone);
        EXPECT_EQ(Report.Proof, ppExtraBlocks);
    }
    // A body cut short proves nothing either.
    fs::resize_file(Path, fs::file_size(Path) - 32);
    EXPECT_GT(DecryptContainerToLines(S(Path), u"right", Lines, nullptr, Report), 0);
    EXPECT_EQ(Report.Cause, fcIncomplete);
    EXPECT_FALSE(Report.KeyProven());
}

// A password outside Windows-1252 would open an original container keyed with question marks: by default
// it is refused before anything is decrypted; asked for, it reads as the original program keyed it.
TEST(ContainerLinesOptions, APasswordOutsideTheCodePageReadsTheOriginalFormatOnlyWhenAskedFor)
{
    TTempDir Dir;
    const fs::path Path = MakeContainer(Dir, "Geheimnis", u"??????");
    const String Password = u"\u043F\u0430\u0440\u043E\u043B\u044C";
    TStringList Lines;
    Lines.Add(u"kept");
    TFileReport Report;
    EXPECT_LT(DecryptContainerToLines(S(Path), Password, Lines, nullptr, Report), 0);
    EXPECT_EQ(Report.Cause, fcPasswordNotInCodePage);
    EXPECT_EQ(Lines[0], u"kept");
    {
        TFormat1Reader Reader;
        EXPECT_EQ(Reader.Open(S(Path), {Password}, Report), fcPasswordNotInCodePage);
    }

    TLinesOptions Options;
    Options.Reading.OnlyFormat2 = true;
    EXPECT_LT(DecryptContainerToLines(S(Path), u"??????", Lines, nullptr, Report, Options), 0);
    EXPECT_EQ(Report.Cause, fcOriginalFormat);
    EXPECT_EQ(Lines[0], u"kept");
}

// A flipped bit in the last block looks like a wrong password; asked for, the text comes anyway, whole but
// for that block, and the cause is still told.
TEST(ContainerLinesOptions, TheTextBehindAFailedFillIsGivenWhenAskedFor)
{
    TTempDir Dir;
    const std::string Text = std::string(32, 'a') + "letzter Block";
    const fs::path Path = MakeContainer(Dir, Text, u"right");
    FlipLastBit(Path);
    for (const bool Despite : {false, true}) {
        SCOPED_TRACE(Despite ? "despite the fill" : "by default");
        TStringList Lines;
        Lines.Add(u"kept");
        TFileReport Report;
        TLinesOptions Options;
        Options.DespiteWrongFill = Despite;
        EXPECT_EQ(DecryptContainerToLines(S(Path), u"right", Lines, nullptr, Report, Options),
                  static_cast<int64_t>(Text.size()));
        EXPECT_EQ(Report.Cause, fcWrongPassword);
        EXPECT_FALSE(Report.KeyProven());
        ASSERT_GE(Lines.Count(), 1);
        if (Despite) {
            EXPECT_EQ(Lines[0].substr(0, 32), String(32, u'a'));
            EXPECT_NE(Lines[0], String(Text.begin(), Text.end()));
        } else {
            EXPECT_EQ(Lines[0], u"kept");
        }
    }
}

// A stopped decryption gives the text so far, unless the caller says then that nobody wants it.
TEST(ContainerLinesOptions, AStoppedDecryptionsTextCanBeDropped)
{
    TTempDir Dir;
    const fs::path Path = MakeContainer(Dir, std::string(64 * 1024, 's'), u"pw");
    for (const bool Drop : {false, true}) {
        SCOPED_TRACE(Drop ? "dropped" : "kept");
        TSimulatedKeyState Keys;
        Keys.PressEscapeAfter(100);
        TStringList Lines;
        Lines.Add(u"earlier");
        TFileReport Report;
        int Asked = 0;
        TLinesOptions Options;
        Options.DropStopped = [&Asked, Drop] {
            ++Asked;
            return Drop;
        };
        EXPECT_GT(DecryptContainerToLines(S(Path), u"pw", Lines, nullptr, Report, Options), 0);
        EXPECT_EQ(Report.Cause, fcAborted);
        EXPECT_EQ(Asked, 1);
        ASSERT_EQ(Lines.Count(), 1);
        EXPECT_EQ(Lines[0] == u"earlier", Drop);
    }
    // Not asked when the decryption ran to its end.
    int Asked = 0;
    TLinesOptions Options;
    Options.DropStopped = [&Asked] { return ++Asked > 0; };
    TStringList Lines;
    TFileReport Report;
    EXPECT_GT(DecryptContainerToLines(S(Path), u"pw", Lines, nullptr, Report, Options), 0);
    EXPECT_EQ(Asked, 0);
    EXPECT_EQ(Lines.Count(), 1);
}

// A text shown despite its fill is read in the encoding that its intact blocks show: the damaged last
// block must not turn the umlauts before it into Windows-1252 pairs.
TEST(ContainerLinesOptions, TheIntactBlocksDecideTheEncodingOfARescuedText)
{
    const struct
    {
        const char* Name;
        std::string Intact; // padded to the first two blocks
        String Shown;
    } Cases[] = {
        {"UTF-8",
         "Gr\xC3\xBC\xC3\x9F"
         "e aus K\xC3\xB6ln",
         u"Gr\u00FC\u00DFe aus K\u00F6ln"},
        {"Windows-1252",
         "Gr\xFC\xDF"
         "e aus K\xF6ln",
         u"Gr\u00FC\u00DFe aus K\u00F6ln"},
        {"ASCII", "Gruesse aus Koeln", u"Gruesse aus Koeln"},
    };
    TTempDir Dir;
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::string Intact = Case.Intact;
        Intact.resize(32, '.');
        const fs::path Path = MakeContainer(Dir, Intact + "letzter Block", u"right");
        FlipLastBit(Path);
        TStringList Lines;
        TFileReport Report;
        TLinesOptions Options;
        Options.DespiteWrongFill = true;
        EXPECT_GT(DecryptContainerToLines(S(Path), u"right", Lines, nullptr, Report, Options), 0);
        EXPECT_EQ(Report.Cause, fcWrongPassword);
        ASSERT_EQ(Lines.Count(), 1);
        const String Expected = Case.Shown + String(32 - Case.Intact.size(), u'.');
        EXPECT_EQ(Lines[0].substr(0, Expected.size()), Expected);
    }
}
