// A note that never is a plain file: a text from standard input into a container of its own name, and
// passwords from a file, so that standard input can carry the text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "FolderContents.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

// Checks where encrypt puts its container, how passwords are read from a file, and which command
// lines are refused. The tests run the program through RunCli, then list the folder or decrypt the
// container again to see what was really written. Dir is compared name by name, so the password
// file and the captured streams live in folders of their own.
class CliOutput : public testing::Test
{
protected:
    TCliRun Run(const std::vector<std::string>& Args, const std::string& Input = {})
    {
        return RunCli(Args, Input, Scratch.Path());
    }
    std::string RawText(const fs::path& Container)
    {
        const TCliRun Opened = Run({"decrypt", "--raw", "--password-file", Passwords.string(), Container.string()});
        // EXPECT and not ASSERT: GoogleTest's fatal assertions return without a value and do not
        // compile in a function that returns a string.
        EXPECT_EQ(Opened.ExitStatus, 0) << Opened.Err;
        return Opened.Out;
    }

    TTempDir Dir;
    TTempDir Scratch;
    TTempDir Secrets;
    // Members are initialized in the order of declaration, so this must stay below Secrets, whose
    // folder it writes to.
    fs::path Passwords = Secrets.WriteFile("passwords", "Notiz-Passwort\nNeues-Passwort-2\n");
};

TEST_F(CliOutput, StandardInputBecomesAContainerAndNothingElse)
{
    const struct
    {
        const char* Format;
        std::string Text;
    } Cases[] = {
        {"1", "Eine Notiz, die nie eine Datei war.\r\n"},
        {"2", std::string("bytes \0 as they are\n", 20)},
        {"2", ""}, // the second format holds an empty text
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::string("format ") + Case.Format + ", " + std::to_string(Case.Text.size()) + " bytes");
        // The name is the same in each round, so the later rounds also replace a container, the
        // second one across formats.
        const fs::path Note = Dir / "note.vyk";
        const TCliRun Made = Run(
            {"encrypt", "--format", Case.Format, "--password-file", Passwords.string(), "--output", Note.string(), "-"},
            Case.Text);
        ASSERT_EQ(Made.ExitStatus, 0) << Made.Err;
        // The exact list also catches a temporary file left beside the container.
        EXPECT_EQ(FolderNames(Dir.Path()), std::vector<std::string>{"note.vyk"});
        EXPECT_EQ(RawText(Note), Case.Text);
    }
    // An existing container is replaced; another file never is.
    const fs::path Other = Dir.WriteFile("other.vyk", "kein Container");
    const TCliRun Refused =
        Run({"encrypt", "--password-file", Passwords.string(), "--output", Other.string(), "-"}, "Text\n");
    EXPECT_EQ(Refused.ExitStatus, 1);
    EXPECT_NE(Refused.Err.find("not a container"), std::string::npos) << Refused.Err;
    // A refusal must leave the file's bytes as they were, not just report an error.
    EXPECT_EQ(ReadFileBytes(Other), "kein Container");
}

TEST_F(CliOutput, OneNamedFileGoesWhereOutputSays)
{
    const fs::path Text = Dir.WriteFile("a.txt", "Text\n");
    const TCliRun Made =
        Run({"encrypt", "--password-file", Passwords.string(), "--output", (Dir / "b.vyk").string(), Text.string()});
    ASSERT_EQ(Made.ExitStatus, 0) << Made.Err;
    // The source stays, and no a.vyk appears beside the named output.
    EXPECT_EQ(FolderNames(Dir.Path()), (std::vector<std::string>{"a.txt", "b.vyk"}));
    EXPECT_EQ(RawText(Dir / "b.vyk"), "Text\n");
    // The second line of the password file is the upgrade's new password.
    const TCliRun Upgraded =
        Run({"upgrade", "--new-password", "--password-file", Passwords.string(), (Dir / "b.vyk").string()});
    ASSERT_EQ(Upgraded.ExitStatus, 0) << Upgraded.Err;
    // The password comes over standard input here, so the container opens only if the upgrade
    // really took the second line.
    EXPECT_EQ(Run({"decrypt", "--password-stdin", (Dir / "b.vyk").string()}, "Neues-Passwort-2\n").Out, "Text\n");
}

TEST_F(CliOutput, RefusesWhatCannotWork)
{
    // Contradictory command lines end with status 2; a failure met while working, such as the
    // missing password file below, ends with 1.
    const struct
    {
        std::vector<std::string> Args;
        const char* Words;
    } Cases[] = {
        {{"encrypt", "--password-stdin", "--output", "n.vyk", "-"}, "standard input carries the text"},
        {{"encrypt", "--password-file", "p", "--output", "n.vyk", "a.txt", "b.txt"}, "exactly one file"},
        {{"decrypt", "--output", "n.vyk", "a.vyk"}, "--output applies to encrypt only"},
        {{"decrypt", "--password-stdin", "--password-file", "p", "a.vyk"}, "exclude each other"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Words);
        const TCliRun Result = Run(Case.Args);
        EXPECT_EQ(Result.ExitStatus, 2);
        EXPECT_NE(Result.Err.find(Case.Words), std::string::npos) << Result.Err;
    }
    const TCliRun Missing = Run({"decrypt", "--password-file", (Secrets / "none").string(), "a.vyk"});
    EXPECT_EQ(Missing.ExitStatus, 1);
    EXPECT_NE(Missing.Err.find("cannot open the password file"), std::string::npos) << Missing.Err;
}

} // namespace
