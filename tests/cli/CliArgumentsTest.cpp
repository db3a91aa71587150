#include <gtest/gtest.h>

#include "cli/CliArguments.h"
#include "cli/ContainerPath.h"

namespace {

struct TParseCase
{
    std::vector<std::string> Args;
    bool Ok;
    TCliCommand Command;
    bool Delete;
    bool FromStdin;
    std::vector<std::string> Files;
};

TEST(CliArguments, ParsesCommandsOptionsAndFiles)
{
    const TParseCase Cases[] = {
        {{"encrypt", "a.txt"}, true, ccEncrypt, false, false, {"a.txt"}},
        {{"encrypt", "--delete", "a.txt", "b.txt"}, true, ccEncrypt, true, false, {"a.txt", "b.txt"}},
        {{"--password-stdin", "encrypt", "a.txt", "--delete"}, true, ccEncrypt, true, true, {"a.txt"}},
        {{"decrypt", "--password-stdin", "c.vyk"}, true, ccDecrypt, false, true, {"c.vyk"}},
        // After "--" everything is a file, even what looks like an option.
        {{"encrypt", "--", "--delete", "-x"}, true, ccEncrypt, false, false, {"--delete", "-x"}},
        {{"decrypt", "--", "--help"}, true, ccDecrypt, false, false, {"--help"}},
        // A lone dash is a name, not an option.
        {{"encrypt", "-"}, true, ccEncrypt, false, false, {"-"}},
        {{"encrypt", "a.txt", "--help"}, true, ccHelp, false, false, {}},
        {{"--version", "decrypt"}, true, ccVersion, false, false, {}},
        {{"-h"}, true, ccHelp, false, false, {}},
        {{}, false, ccNone, false, false, {}},
        {{"encrypt"}, false, ccNone, false, false, {}},
        {{"encrypt", "--delete"}, false, ccNone, false, false, {}},
        {{"decrypt"}, false, ccNone, false, false, {}},
        {{"decrypt", "a.vyk", "b.vyk"}, false, ccNone, false, false, {}},
        {{"decrypt", "--delete", "a.vyk"}, false, ccNone, false, false, {}},
        {{"encrypt", "--force", "a.txt"}, false, ccNone, false, false, {}},
        {{"shred", "a.txt"}, false, ccNone, false, false, {}},
        {{"--password", "secret", "decrypt", "a.vyk"}, false, ccNone, false, false, {}},
    };
    for (const TParseCase& Case : Cases) {
        std::string Joined;
        for (const auto& Arg : Case.Args)
            Joined += "[" + Arg + "]";
        SCOPED_TRACE(Joined);
        TCliParseResult Result = ParseCliArguments(Case.Args);
        ASSERT_EQ(Result.Ok, Case.Ok) << Result.Error;
        if (!Case.Ok) {
            EXPECT_FALSE(Result.Error.empty());
            continue;
        }
        EXPECT_EQ(Result.Arguments.Command, Case.Command);
        if (Case.Command == ccHelp || Case.Command == ccVersion)
            continue;
        EXPECT_EQ(Result.Arguments.DeleteAfterEncrypt, Case.Delete);
        EXPECT_EQ(Result.Arguments.PasswordFromStdin, Case.FromStdin);
        EXPECT_EQ(Result.Arguments.Files, Case.Files);
    }
}

TEST(CliArguments, RawBelongsToDecryptOnly)
{
    TCliParseResult Result = ParseCliArguments({"decrypt", "a.vyk", "--raw"});
    ASSERT_TRUE(Result.Ok) << Result.Error;
    EXPECT_TRUE(Result.Arguments.Raw);
    EXPECT_FALSE(ParseCliArguments({"decrypt", "a.vyk"}).Arguments.Raw);
    EXPECT_FALSE(ParseCliArguments({"encrypt", "--raw", "a.txt"}).Ok);
    EXPECT_EQ(ParseCliArguments({"decrypt", "--", "--raw"}).Arguments.Files, std::vector<std::string>{"--raw"});
}

TEST(ContainerPath, ReplacesOnlyTheLastComponentsExtension)
{
    const struct
    {
        const char* Text;
        const char* Container;
    } Cases[] = {
        {"notes.txt", "notes.vyk"},
        {"notes.TXT", "notes.vyk"},
        {"notes", "notes.vyk"},
        {"archive.tar.gz", "archive.tar.vyk"},
        {"/home/me/notes.d/todo", "/home/me/notes.d/todo.vyk"},
        {"old.v1/plan.txt", "old.v1/plan.vyk"},
        {".notes", ".vyk"}, // the window's rule: a leading dot starts the extension too
        {"dir/a.md", "dir/a.vyk"},
        {"draft.", "draft.vyk"},
        {"Grüße.txt", "Grüße.vyk"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Text);
        EXPECT_EQ(ContainerPathFor(Case.Text), Case.Container);
    }
}

} // namespace
