/*
 * Runs the second format from file to file and back to lines or bytes, each test in a temporary
 * folder of its own. Writing takes a TFormat2Keys with cheap parameters, while reading needs just
 * the password, since the parameters travel in the header. The return value is a byte count or an
 * error, and the report adds the cause, which the tests check as well because several failures
 * share one error. The recurring rule is that a failure leaves the earlier container or the
 * caller's lines as they were. Escape is simulated through a key state object that has to exist
 * before the call it is meant to interrupt.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "SimulatedKeyState.h"
#include "TempDir.h"
#include "crypto/Container.h"
#include "crypto/ContainerCauses.h"
#include "crypto/ContainerSave.h"
#include "crypto/Format2File.h"
#include "platform/files/FileSystem.h"
#include "platform/files/MemoryStream.h"
#include "util/StringList.h"

namespace fs = std::filesystem;

namespace {

constexpr TFormat2Params Quick{1, 64 * 1024};
// Umlaut, euro sign and Cyrillic together: no single Windows code page for Western text holds them
// all, so a password narrowed on the way would not survive.
const String Password = u"\u00C4rger-\u20AC-\u041F\u0430\u0440\u043E\u043B\u044C";

// The file functions take a String, the temporary folder hands out filesystem paths.
String S(const fs::path& Path)
{
    return StringFromPath(Path);
}

TEST(Format2File, RoundTripThroughTheWindowsReader)
{
    TTempDir Folder;
    // 31 bytes: 3 for the byte order mark, 12 for the first line with its line break, 16 for the
    // second, where the euro sign takes 3. Both directions return this count, mark included.
    const auto Text = Folder.WriteFile("note.txt", "\xEF\xBB\xBFZeile eins\r\nZeile zwei \xE2\x82\xAC\r\n");
    TFormat2Keys Keys(Password, Quick);
    TFileReport Report;
    EXPECT_EQ(EncryptFileToContainer2(S(Text), S(Folder / "note.vyk"), Keys, TProgressProc(), Report), 31);
    EXPECT_EQ(Report.Cause, fcNone);
    EXPECT_EQ(ContainerFormatOfFile(Folder / "note.vyk"), 2);

    TStringList Lines;
    EXPECT_EQ(DecryptContainerToLines(S(Folder / "note.vyk"), Password, Lines, TProgressProc(), Report), 31);
    EXPECT_EQ(Report.Cause, fcNone);
    ASSERT_EQ(Lines.Count(), 2);
    // The byte order mark is part of the count but must not turn up in the first line.
    EXPECT_EQ(Lines[0], u"Zeile eins");
    EXPECT_EQ(Lines[1], u"Zeile zwei \u20AC");

    // The password without its last letter: a near miss has to fail at the key check and add
    // nothing to the list.
    TStringList Untouched;
    EXPECT_LE(DecryptContainerToLines(S(Folder / "note.vyk"), u"\u00C4rger-\u20AC-\u041F\u0430\u0440\u043E\u043B",
                                      Untouched, TProgressProc(), Report),
              0);
    EXPECT_EQ(Report.Cause, fcKeyCheckFailed);
    EXPECT_EQ(Untouched.Count(), 0);
}

TEST(Format2File, FailuresKeepTheEarlierContainer)
{
    TTempDir Folder;
    const auto Earlier = Folder.WriteFile("note.vyk", "earlier container");
    TFormat2Keys Keys(Password, Quick);
    TFileReport Report;
    // Source and target are the same file. This has to be refused before the target is opened for
    // writing, or the text would be lost.
    EXPECT_LT(EncryptFileToContainer2(S(Earlier), S(Earlier), Keys, TProgressProc(), Report), 0);
    EXPECT_EQ(Report.Cause, fcSameFile);
    EXPECT_EQ(ReadFileBytes(Earlier), "earlier container");

    EXPECT_EQ(EncryptFileToContainer2(S(Folder / "missing.txt"), S(Earlier), Keys, TProgressProc(), Report),
              vykErrNoSource);
    EXPECT_EQ(ReadFileBytes(Earlier), "earlier container");
    // The earlier container is the only entry left, so a failed run leaves no temporary file
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder.Path()), fs::directory_iterator()), 1);
}

// An empty text has a container of its own, which both whole-file readers take as an empty text.
TEST(Format2File, AnEmptyTextRoundTrips)
{
    TTempDir Folder;
    const auto Empty = Folder.WriteFile("note.txt", "");
    TFormat2Keys Keys(Password, Quick);
    TFileReport Report;
    // Here 0 means success with no bytes, so only the cause tells it from a failure.
    EXPECT_EQ(EncryptFileToContainer2(S(Empty), S(Folder / "note.vyk"), Keys, TProgressProc(), Report), 0);
    EXPECT_EQ(Report.Cause, fcNone);
    TStringList Lines;
    Lines.Add(u"earlier");
    EXPECT_EQ(DecryptContainerToLines(S(Folder / "note.vyk"), Password, Lines, TProgressProc(), Report), 0);
    EXPECT_EQ(Report.Cause, fcNone);
    EXPECT_TRUE(Report.PasswordProven());
    // Success with an empty text clears the list, whereas a failure would have kept the earlier
    // line.
    EXPECT_EQ(Lines.Count(), 0);
}

TEST(Format2File, ReplacingWritesTheNewFormatInPlace)
{
    TTempDir Folder;
    const auto Old = Folder.WriteFile("old.txt", "old text");
    TFileReport Report;
    ASSERT_EQ(EncryptFileToContainer(S(Old), S(Folder / "old.vyk"), u"alt", TProgressProc(), Report), 8);
    TMemoryStream Plain;
    Plain.WriteBuffer("plain text", 10);
    TFormat2Keys Keys(Password, Quick);
    // The same path first holds a container of the first format under another password. The key
    // says which format to write: 2 uses the TFormat2Keys and leaves the pointer for the narrow
    // password null.
    EXPECT_EQ(SaveToContainer(S(Folder / "old.vyk"), Plain, TWriteKey{2, nullptr, &Keys}, TProgressProc(), Report), 10);
    TMemoryStream Back;
    EXPECT_EQ(DecryptContainerToBytes(S(Folder / "old.vyk"), Password, Back, TProgressProc(), Report), 10);
    EXPECT_EQ(Report.Format, 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Back.Memory()), 10), "plain text");
}

} // namespace

// The window's whole-file read of the second format shows a text only once all of it was verified: every
// failure, also Escape between two chunks, leaves the lines as they were.
TEST(Format2File, TheWholeFileReadLeavesTheLinesOnEveryFailure)
{
    TTempDir Folder;
    // Exactly three full chunks, so a fault in the last one appears after two were already
    // verified.
    const auto Text = Folder.WriteFile("note.txt", std::string(3 * Format2::ChunkSize, 'z'));
    TFormat2Keys Keys(Password, Quick);
    TFileReport Report;
    ASSERT_GT(EncryptFileToContainer2(S(Text), S(Folder / "note.vyk"), Keys, TProgressProc(), Report), 0);
    std::string Damaged = ReadFileBytes(Folder / "note.vyk");
    // 20 bytes before the end is well inside the third chunk.
    Damaged[Damaged.size() - 20] ^= 1;
    Folder.WriteFile("damaged.vyk", Damaged);
    const struct
    {
        const char* Name;
        const char* File;
        String Password;
        int EscapeAfter; // queries of the Escape key before it reads as down; -1 for never
        int64_t Result;
        TFileCause Cause;
    } Cases[] = {
        {"no file", "missing.vyk", Password, -1, vykErrNoSource, fcNotFound},
        {"a wrong password", "note.vyk", u"falsch", -1, vykErrTransform, fcKeyCheckFailed},
        {"the last chunk changed", "damaged.vyk", Password, -1, vykErrTransform, fcChunkDamaged},
        {"Escape after the first chunk", "note.vyk", Password, 0, vykErrTransform, fcAborted},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // One key state serves both reads of a case, so Escape must still read as down when the
        // second one starts.
        TSimulatedKeyState KeyState;
        if (Case.EscapeAfter >= 0)
            KeyState.PressEscapeAfter(Case.EscapeAfter);
        TStringList Lines;
        Lines.Add(u"earlier");
        TMemoryStream Plain;
        // A wrong password, a changed chunk and Escape all return vykErrTransform; the cause is
        // what keeps them apart.
        EXPECT_EQ(DecryptContainerToLines(S(Folder / Case.File), Case.Password, Lines, TProgressProc(), Report),
                  Case.Result);
        EXPECT_EQ(Report.Cause, Case.Cause);
        ASSERT_EQ(Lines.Count(), 1);
        EXPECT_EQ(Lines[0], u"earlier");
        EXPECT_EQ(DecryptContainerToBytes(S(Folder / Case.File), Case.Password, Plain, TProgressProc(), Report),
                  Case.Result);
        // The byte reader must not leave the chunks it had already verified in the stream.
        EXPECT_EQ(Plain.GetSize(), 0);
    }
}

namespace {

// Escape while a text is encrypted gives the same result in either format, and the earlier container stays.
TEST(Format2File, EscapeWhileEncryptingGivesOneResultInEitherFormat)
{
    TTempDir Folder;
    // Long enough for Escape to be asked at least twice in either format. A text finished after
    // one query would replace the container and the test would fail.
    const auto Text = Folder.WriteFile("note.txt", std::string(300 * 1024, 'a'));
    Folder.WriteFile("note.vyk", "VYK earlier");
    TFormat2Keys Keys(Password, Quick);
    // A named variable, because the key holds only a pointer to it.
    const String Narrow = u"alt";
    for (const TWriteKey& Key : {TWriteKey{1, &Narrow, nullptr}, TWriteKey{2, nullptr, &Keys}}) {
        SCOPED_TRACE(Key.Format);
        TSimulatedKeyState KeyState;
        // The first query still reads as up and the second as down, so the abort comes once the
        // work is under way.
        KeyState.PressEscapeAfter(1);
        TFileReport Report;
        EXPECT_EQ(EncryptFileToContainer(S(Text), S(Folder / "note.vyk"), Key, TProgressProc(), Report),
                  vykErrTransform);
        EXPECT_EQ(Report.Cause, fcAborted);
        EXPECT_EQ(ReadFileBytes(Folder / "note.vyk"), "VYK earlier");
    }
}

} // namespace
