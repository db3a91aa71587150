/*
 * Table-driven checks that call ParseCliArguments, CliUsageText and ContainerPathFor directly,
 * without starting the program. A row feeds a vector of arguments to the parser and compares the
 * returned TCliParseResult: the fields of Arguments when the line is accepted, the text in Error
 * when it is refused. The usage text is checked for fixed phrases and also against the parser, so
 * for the options in that table the two cannot drift apart unnoticed. ContainerPathFor is checked
 * on its own as a mapping from one string to another. The tests share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include "cli/CliArguments.h"
#include "crypto/ContainerFormat.h"

namespace {

// Rows are filled by position, so a member inserted in the middle shifts the values of the rows
// below. Delete, FromStdin and Files are compared only for accepted rows whose command is neither
// help nor version. In refused rows Command and what follows it are mere fillers.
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
    // Options may stand on either side of the command, and help or version wins over an otherwise
    // complete line: {"encrypt", "a.txt", "--help"} yields ccHelp, not an encryption. Only "--"
    // takes that power away, so {"decrypt", "--", "--help"} decrypts a file named --help.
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
        // Brackets keep the borders between arguments visible in a failure message: {"encrypt",
        // "a.txt"} is traced as [encrypt][a.txt], and the row without arguments as an empty
        // string.
        for (const auto& Arg : Case.Args)
            Joined += "[" + Arg + "]";
        SCOPED_TRACE(Joined);
        TCliParseResult Result = ParseCliArguments(Case.Args);
        // An assertion rather than an expectation, because the checks below depend on which way
        // the parse went. It leaves the whole test, so rows after a failing one are not run.
        ASSERT_EQ(Result.Ok, Case.Ok) << Result.Error;
        if (!Case.Ok) {
            // A refusal must give a reason; the exact wording is pinned in NamesTheFirstMistake.
            EXPECT_FALSE(Result.Error.empty());
            continue;
        }
        EXPECT_EQ(Result.Arguments.Command, Case.Command);
        // For help and version only the command counts here; that the other fields stay at their
        // defaults is checked in a later test of this group.
        if (Case.Command == ccHelp || Case.Command == ccVersion)
            continue;
        EXPECT_EQ(Result.Arguments.DeleteAfterEncrypt, Case.Delete);
        EXPECT_EQ(Result.Arguments.PasswordFromStdin, Case.FromStdin);
        EXPECT_EQ(Result.Arguments.Files, Case.Files);
    }
}

// Raw and IgnoreFillCheck are separate switches: each is set by its own option, and --raw must not
// turn the fill check off along with it.
TEST(CliArguments, RawBelongsToDecryptOnly)
{
    TCliParseResult Result = ParseCliArguments({"decrypt", "a.vyk", "--raw"});
    ASSERT_TRUE(Result.Ok) << Result.Error;
    EXPECT_TRUE(Result.Arguments.Raw);
    EXPECT_FALSE(ParseCliArguments({"decrypt", "a.vyk"}).Arguments.Raw);
    EXPECT_TRUE(ParseCliArguments({"--ignore-fill-check", "decrypt", "a.vyk"}).Arguments.IgnoreFillCheck);
    EXPECT_FALSE(ParseCliArguments({"decrypt", "a.vyk", "--raw"}).Arguments.IgnoreFillCheck);
    EXPECT_FALSE(ParseCliArguments({"encrypt", "--raw", "a.txt"}).Ok);
    // Behind "--" the same word stops being an option and serves as the one file that decrypt
    // needs.
    EXPECT_EQ(ParseCliArguments({"decrypt", "--", "--raw"}).Arguments.Files, std::vector<std::string>{"--raw"});
}

// The default format depends on the command: encrypt and upgrade yield 1, decrypt yields 0.
// Upgrade refuses --format altogether, even with the value 2 that the other two commands accept.
TEST(CliArguments, FormatChoosesTheContainerToWriteAndUpgradeTakesContainers)
{
    // The value of --format may be the next argument or be attached with an equals sign, so
    // "--format", "2" and "--format=2" give the same result. A missing value, a word such as "two"
    // and a number out of range are refused. The -1 in refused rows is never compared, since the
    // loop moves on before it reaches Format.
    const struct
    {
        std::vector<std::string> Args;
        int Format;          // as parsed (0 for decrypt: either)
        TCliCommand Command; // ccNone: refused
    } Cases[] = {
        {{"encrypt", "a.txt"}, 1, ccEncrypt},
        {{"encrypt", "--format", "1", "a.txt"}, 1, ccEncrypt},
        {{"encrypt", "--format", "2", "a.txt"}, 2, ccEncrypt},
        {{"encrypt", "a.txt", "--format=2"}, 2, ccEncrypt},
        {{"--format", "2", "encrypt", "a.txt"}, 2, ccEncrypt},
        {{"encrypt", "--format", "3", "a.txt"}, -1, ccNone},
        {{"encrypt", "--format", "two", "a.txt"}, -1, ccNone},
        {{"encrypt", "a.txt", "--format"}, -1, ccNone},
        // Reading takes any format unless one is asked for.
        {{"decrypt", "a.vyk"}, 0, ccDecrypt},
        {{"decrypt", "--format", "2", "a.vyk"}, 2, ccDecrypt},
        {{"decrypt", "--format", "3", "a.vyk"}, -1, ccNone},
        {{"upgrade", "a.vyk", "b.vyk"}, 1, ccUpgrade},
        {{"upgrade", "--password-stdin", "a.vyk"}, 1, ccUpgrade},
        {{"upgrade"}, -1, ccNone},
        {{"upgrade", "--delete", "a.vyk"}, -1, ccNone},
        {{"upgrade", "--raw", "a.vyk"}, -1, ccNone},
        {{"upgrade", "--format", "2", "a.vyk"}, -1, ccNone},
        {{"upgrade", "--ignore-fill-check", "a.vyk"}, -1, ccNone},
        {{"upgrade", "--new-password", "--unverified", "a.vyk"}, 1, ccUpgrade},
        {{"decrypt", "--unverified", "a.vyk"}, -1, ccNone},
        {{"encrypt", "--new-password", "a.txt"}, -1, ccNone},
        {{"encrypt", "--allow-replaced-characters", "a.txt"}, -1, ccNone},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::PrintToString(Case.Args));
        const TCliParseResult Result = ParseCliArguments(Case.Args);
        // The expected outcome is derived from the command, so the table needs no column for it: a
        // row with ccNone expects Ok to be false, and a row with a real command expects true.
        ASSERT_EQ(Result.Ok, Case.Command != ccNone) << Result.Error;
        if (!Result.Ok)
            continue;
        EXPECT_EQ(Result.Arguments.Command, Case.Command);
        EXPECT_EQ(Result.Arguments.Format, Case.Format);
    }
    // The loop proves only that a bad value is refused; this pins what the user is told.
    EXPECT_EQ(ParseCliArguments({"encrypt", "--format", "3", "a.txt"}).Error,
              "--format takes 1 (the original format) or 2");
}

// The first mistake in the order of the arguments is the one reported, in the program's own words,
// wherever the options stand.
TEST(CliArguments, NamesTheFirstMistake)
{
    // Options are judged as they are met, but the number of files only at the end of the line. So
    // {"decrypt", "a.vyk", "b.vyk", "--force"} reports the unknown option although the second file
    // stands before it. The first bare word is taken as the command, which makes 'a.txt' an
    // unknown command in {"a.txt", "encrypt", "b.txt"}. Words behind "--" are names, so {"--",
    // "encrypt", "a.txt"} has no command. A plain switch takes no attached value: "--delete=yes"
    // is unknown as a whole.
    const struct
    {
        std::vector<std::string> Args;
        const char* Error;
    } Cases[] = {
        {{}, "no command given (expected encrypt, decrypt or upgrade)"},
        {{"--password-stdin"}, "no command given (expected encrypt, decrypt or upgrade)"},
        {{"--", "encrypt", "a.txt"}, "no command given (expected encrypt, decrypt or upgrade)"},
        {{"shred", "--force"}, "unknown command 'shred' (expected encrypt, decrypt or upgrade)"},
        {{"a.txt", "encrypt", "b.txt"}, "unknown command 'a.txt' (expected encrypt, decrypt or upgrade)"},
        {{"--force", "shred"}, "unknown option '--force'"},
        {{"encrypt", "a.txt", "-x"}, "unknown option '-x'"},
        {{"encrypt", "--force"}, "unknown option '--force'"},
        {{"decrypt", "a.vyk", "b.vyk", "--force"}, "unknown option '--force'"},
        {{"encrypt", "--delete=yes", "a.txt"}, "unknown option '--delete=yes'"},
        {{"encrypt", "--delete"}, "encrypt needs at least one file"},
        {{"encrypt", "--"}, "encrypt needs at least one file"},
        {{"decrypt"}, "decrypt takes exactly one file"},
        {{"decrypt", "a.vyk", "--", "b.vyk"}, "decrypt takes exactly one file"},
        {{"decrypt", "--", "-a", "-b"}, "decrypt takes exactly one file"},
        {{"decrypt", "a.vyk", "encrypt"}, "decrypt takes exactly one file"},
        {{"--delete", "decrypt", "a.vyk"}, "--delete applies to encrypt only"},
        {{"decrypt", "a.vyk", "--delete"}, "--delete applies to encrypt only"},
        {{"--raw", "encrypt", "a.txt"}, "--raw applies to decrypt only"},
        {{"encrypt", "a.txt", "--raw", "b.txt"}, "--raw applies to decrypt only"},
        {{"encrypt", "a.txt", "--ignore-fill-check"}, "--ignore-fill-check applies to decrypt only"},
        {{"decrypt", "a.vyk", "--ignore-fill"}, "unknown option '--ignore-fill'"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::PrintToString(Case.Args));
        TCliParseResult Result = ParseCliArguments(Case.Args);
        EXPECT_FALSE(Result.Ok);
        // The whole message must match, not just a part of it, so a change of wording in the
        // parser has to be repeated in this table.
        EXPECT_EQ(Result.Error, Case.Error);
    }
}

// Each row must be accepted, so the table has no column for the outcome and the loop asserts Ok
// straight away.
TEST(CliArguments, AcceptsOptionsAroundTheCommandAndNamesAfterTheDoubleDash)
{
    // A repeated switch does no harm, and only the first "--" is special: the second one in
    // {"encrypt", "a.txt", "--", "-", "--", "--version"} is a file name. The last rows show help
    // and version overriding mistakes that are refused without them: an unknown option, an unknown
    // command and two files for decrypt.
    const struct
    {
        std::vector<std::string> Args;
        TCliCommand Command;
        bool Delete;
        bool Raw;
        bool FromStdin;
        std::vector<std::string> Files;
    } Cases[] = {
        {{"--delete", "--password-stdin", "encrypt", "a.txt"}, ccEncrypt, true, false, true, {"a.txt"}},
        {{"--raw", "decrypt", "a.vyk"}, ccDecrypt, false, true, false, {"a.vyk"}},
        {{"decrypt", "a.vyk", "--password-stdin", "--raw"}, ccDecrypt, false, true, true, {"a.vyk"}},
        {{"encrypt", "a.txt", "--delete", "b.txt", "--delete"}, ccEncrypt, true, false, false, {"a.txt", "b.txt"}},
        // The command words are names once the command is given.
        {{"encrypt", "decrypt", "encrypt"}, ccEncrypt, false, false, false, {"decrypt", "encrypt"}},
        {{"encrypt", "a.txt", "--", "-", "--", "--version"},
         ccEncrypt,
         false,
         false,
         false,
         {"a.txt", "-", "--", "--version"}},
        {{"decrypt", "--", "-h"}, ccDecrypt, false, false, false, {"-h"}},
        {{"encrypt", "a.txt", "--", "-b.txt", "--delete"},
         ccEncrypt,
         false,
         false,
         false,
         {"a.txt", "-b.txt", "--delete"}},
        {{"--password-stdin", "encrypt", "--", "--password-stdin"},
         ccEncrypt,
         false,
         false,
         true,
         {"--password-stdin"}},
        {{"--help", "--force"}, ccHelp, false, false, false, {}},
        {{"shred", "-h"}, ccHelp, false, false, false, {}},
        {{"decrypt", "a.vyk", "b.vyk", "--version"}, ccVersion, false, false, false, {}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::PrintToString(Case.Args));
        TCliParseResult Result = ParseCliArguments(Case.Args);
        ASSERT_TRUE(Result.Ok) << Result.Error;
        EXPECT_EQ(Result.Arguments.Command, Case.Command);
        EXPECT_EQ(Result.Arguments.DeleteAfterEncrypt, Case.Delete);
        EXPECT_EQ(Result.Arguments.Raw, Case.Raw);
        EXPECT_EQ(Result.Arguments.PasswordFromStdin, Case.FromStdin);
        // Unlike the first test, this one compares the remaining fields for help and version too.
        // For {"decrypt", "a.vyk", "b.vyk", "--version"} the file list must come back empty,
        // although two names stand before the option.
        EXPECT_EQ(Result.Arguments.Files, Case.Files);
    }
}

TEST(CliArguments, HelpListsEveryCommandOptionAndExitStatus)
{
    std::string Help = CliUsageText();
    // The fragments that end in a line feed pin usage lines up to their very end. Those with a
    // trailing space, such as "--raw ", cannot be satisfied by the usage line, where the option is
    // followed by a bracket, so they demand a separate entry that explains the option.
    for (const char* Expected :
         {"Usage: kelbraxo-cli encrypt [--delete] [--password-stdin] [--format N] [--output NAME] "
          "[--password-file FILE] FILE...\n",
          "       kelbraxo-cli decrypt [--raw] [--ignore-fill-check] [--password-stdin] [--format N] "
          "[--allow-replaced-characters] [--password-file FILE] FILE\n",
          "       kelbraxo-cli upgrade [--password-stdin] [--new-password] [--unverified] "
          "[--allow-replaced-characters] [--password-file FILE] FILE...\n",
          "       kelbraxo-cli --help | --version\n", "older versions cannot open it", "--raw ", "--delete ",
          "--password-stdin ", "--version ", "gives back the original", "--ignore-fill-check ",
          "the exit status stays 1", "2 for a wrong command line", "130 for Ctrl-C"})
        EXPECT_NE(Help.find(Expected), std::string::npos) << Expected << "\n" << Help;
    EXPECT_EQ(Help.find("SURPLUS"), std::string::npos) << Help;
}

// Every option against every command: a command takes exactly the options its usage line lists, and
// refuses the others in words that name where they belong, wherever they stand.
TEST(CliArguments, EachCommandTakesExactlyTheOptionsItsUsageLists)
{
    // Takers is null exactly where all three commands take the option. The expected refusal is
    // built only for a command that does not take it, so the null pointer is never joined to a
    // string. For --format with upgrade the text becomes "--format applies to encrypt and decrypt
    // only".
    const struct
    {
        std::vector<std::string> Option; // with its value
        const char* Takers;              // as the refusal names them
        bool Encrypt, Decrypt, Upgrade;
    } Cases[] = {
        {{"--delete"}, "encrypt", true, false, false},
        {{"--raw"}, "decrypt", false, true, false},
        {{"--ignore-fill-check"}, "decrypt", false, true, false},
        {{"--password-stdin"}, nullptr, true, true, true},
        {{"--format", "2"}, "encrypt and decrypt", true, true, false},
        {{"--allow-replaced-characters"}, "decrypt and upgrade", false, true, true},
        {{"--unverified"}, "upgrade", false, false, true},
        {{"--new-password"}, "upgrade", false, false, true},
        {{"--output", "o.vyk"}, "encrypt", true, false, false},
        {{"--password-file", "pf"}, nullptr, true, true, true},
    };
    const std::string Usage = CliUsageText();
    for (const auto& Case : Cases) {
        // The first entry spells out std::pair to give the list its element type; the bare braces
        // after it are converted to that type.
        for (const auto& [Command, Takes] :
             {std::pair{"encrypt", Case.Encrypt}, {"decrypt", Case.Decrypt}, {"upgrade", Case.Upgrade}}) {
            SCOPED_TRACE(Case.Option.front() + " with " + Command);
            const std::string Prefix = std::string("kelbraxo-cli ") + Command + " ";
            // The first place where the program name and command occur counts as the usage line,
            // so the help text must not use the same words earlier, for instance in an example.
            const std::size_t Line = Usage.find(Prefix);
            ASSERT_NE(Line, std::string::npos);
            const std::string UsageLine = Usage.substr(Line, Usage.find('\n', Line) - Line);
            // An option with a value is followed by a space in the usage line and a switch by the
            // closing bracket, so the search is for "[--format " but for "[--delete]". Including
            // that character keeps a longer option with the same beginning from matching.
            const std::string Listed = "[" + Case.Option.front() + (Case.Option.size() > 1 ? " " : "]");
            // The comparison works both ways: an option that is taken but not listed fails, and so
            // does one that is listed but refused.
            EXPECT_EQ(UsageLine.find(Listed) != std::string::npos, Takes) << UsageLine;
            // One file satisfies each of the three commands, so a refusal can come only from the
            // option. With the option in front, as in {"--format", "2", "encrypt", "a"}, the
            // parser meets it before it knows the command and has to judge it later, with the same
            // result.
            std::vector<std::string> After{Command, "a"};
            After.insert(After.end(), Case.Option.begin(), Case.Option.end());
            std::vector<std::string> Before = Case.Option;
            Before.insert(Before.end(), {Command, "a"});
            for (const auto& Args : {After, Before}) {
                const TCliParseResult Result = ParseCliArguments(Args);
                EXPECT_EQ(Result.Ok, Takes) << Result.Error;
                if (!Takes) {
                    EXPECT_EQ(Result.Error, Case.Option.front() + " applies to " + Case.Takers + " only");
                }
            }
        }
    }
}

// Only what follows the last dot of the last path component is replaced: "archive.tar.gz" keeps
// its ".tar", and the dot in the folder "notes.d" is left alone. Different texts can therefore
// share one container name: "notes.txt", "notes.TXT" and "notes" all lead to "notes.vyk".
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
