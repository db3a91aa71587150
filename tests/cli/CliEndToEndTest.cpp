/*
 * Starts the real program as a child process and checks what its user would see: exit status,
 * standard output, standard error and the files left in the folder. Run, Encrypt and Decrypt of
 * the fixture go through RunCli with the password on standard input, while TCliOnTerminal serves
 * the tests that need prompts, a progress line or a signal at the right moment. Damaged containers
 * are put together by hand from "VYK", Tag, SizeField and a body. A test usually encrypts a file
 * in Dir first and then works on the .vyk file that appears beside it.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <unistd.h>

#include "CliProcess.h"
#include "FolderContents.h"
#include "ScopedEnv.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

// The length is given because the last byte is NUL: built from the literal alone, the string would
// end after three bytes and shift the size field behind it. With "VYK" in front and eight size
// bytes after it, the header comes to 3 + 4 + 8 = 15 bytes.
const std::string Tag("\x54\x59\x6F\x00", 4);

// Eight bytes, lowest first: 5 becomes 05 followed by seven zero bytes. The cast to unsigned lets
// a negative size through as two's complement, so -7 becomes F9 followed by seven FF bytes, which
// the damaged header case relies on.
std::string SizeField(int64_t Size)
{
    std::string Field(8, '\0');
    for (int Index = 0; Index < 8; ++Index)
        Field[Index] = static_cast<char>((static_cast<uint64_t>(Size) >> (8 * Index)) & 0xFF);
    return Field;
}

// Text of exactly Size bytes in lines ending with LF, which the program prints back unchanged.
std::string LinesOfSize(std::size_t Size)
{
    std::string Text;
    for (std::size_t Line = 0; Text.size() < Size; ++Line)
        Text += "line " + std::to_string(Line) + " of some plain text\n";
    Text.resize(Size);
    // Calling back() on an empty string is undefined, so size 0 has to skip this step.
    if (Size > 0)
        Text.back() = '\n';
    return Text;
}

// Counts line ends, not lines: a last message without a line feed would not be counted. Tests use
// it to see that each failure takes exactly one line.
std::size_t LineCount(const std::string& Text)
{
    return static_cast<std::size_t>(std::count(Text.begin(), Text.end(), '\n'));
}

// GoogleTest builds a new fixture for each test, so none of them sees the files of another. The
// two folders are kept apart because tests compare the complete listing of Dir, where a file of
// the harness would look like one left by the program.
class CliEndToEnd : public testing::Test
{
protected:
    TCliRun Run(const std::vector<std::string>& Args, const std::string& Input = {})
    {
        return RunCli(Args, Input, Scratch.Path());
    }
    // PasswordLine is the entire standard input, passed on unchanged, so the caller supplies the
    // line end. No "--" is put before the files, so a name that begins with a dash would be read
    // as an option.
    TCliRun Encrypt(const std::vector<std::string>& Files, const std::string& PasswordLine, bool Delete = false)
    {
        std::vector<std::string> Args{"encrypt", "--password-stdin"};
        if (Delete)
            Args.push_back("--delete");
        Args.insert(Args.end(), Files.begin(), Files.end());
        return Run(Args, PasswordLine);
    }
    // Without --raw, Out holds the text as UTF-8 with LF line ends, which need not be the bytes
    // that were encrypted.
    TCliRun Decrypt(const fs::path& File, const std::string& PasswordLine)
    {
        return Run({"decrypt", "--password-stdin", File.string()}, PasswordLine);
    }

    TTempDir Dir;     // the user's files
    TTempDir Scratch; // the harness's standard input and output files
};

TEST_F(CliEndToEnd, RoundTripsTextOfManySizes)
{
    // The sizes lie just below, on and just above one and two blocks of 16 bytes, where a mistake
    // in the fill would show. Later rounds find notes.vyk from the round before, so they also
    // prove that an existing container is replaced.
    for (std::size_t Size : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 4096u, 100000u}) {
        SCOPED_TRACE(Size);
        std::string Text = LinesOfSize(Size);
        auto Plain = Dir.WriteFile("notes.txt", Text);
        TCliRun Sealed = Encrypt({Plain.string()}, "correct horse\n");
        ASSERT_EQ(Sealed.ExitStatus, 0) << Sealed.Err;
        EXPECT_EQ(Sealed.Out, "");
        EXPECT_EQ(Sealed.Err, "");
        auto Container = Dir / "notes.vyk";
        // A header of 15 bytes and a body rounded up to whole blocks: 17 bytes of text give 15 +
        // 32 = 47, while 16 bytes give 15 + 16 = 31, with no extra block after a full one.
        EXPECT_EQ(fs::file_size(Container), 15 + 16 * ((Size + 15) / 16));
        EXPECT_TRUE(fs::exists(Plain)) << "kept without --delete";

        TCliRun Opened = Decrypt(Container, "correct horse\n");
        ASSERT_EQ(Opened.ExitStatus, 0) << Opened.Err;
        EXPECT_EQ(Opened.Out, Text);
        // Encryption has to leave standard error empty, whereas decryption may print what
        // OnlyOriginalFormatNotes accepts.
        EXPECT_TRUE(OnlyOriginalFormatNotes(Opened.Err)) << Opened.Err;
    }
}

// The container in the test data was made with OpenSSL alone, so it checks the key rule and the
// format independently of this program's own engine.
TEST_F(CliEndToEnd, MatchesAContainerMadeIndependentlyWithAWindows1252Password)
{
    const char* TestData = std::getenv("KELBRAXO_TEST_DATA");
    // The folder "cli" is appended only to the path from the environment; the built-in path
    // already names the folder that holds the files.
    fs::path Data = TestData ? fs::path(TestData) / "cli" : fs::path(KELBRAXO_CLI_TEST_DATA);
    std::string Text = ReadFileBytes(Data / "greeting.txt");
    std::string Expected = ReadFileBytes(Data / "greeting.vyk");
    // Empty reference data would prove nothing, so the test stops here rather than compare against
    // it.
    ASSERT_FALSE(Text.empty());
    ASSERT_FALSE(Expected.empty());
    // Both ü and ß take one byte in Windows-1252 but two in UTF-8, so this password tells a key
    // made from one encoding apart from a key made from the other. A password in plain ASCII has
    // the same bytes in both.
    const std::string Password = "Schlüssel-Straße\n";

    auto Plain = Dir.WriteFile("greeting.txt", Text);
    TCliRun Sealed = Encrypt({Plain.string()}, Password);
    ASSERT_EQ(Sealed.ExitStatus, 0) << Sealed.Err;
    // Comparing whole files works only because the default format is deterministic: the same text
    // and password must always give the same bytes. A random part in that format would break this
    // check.
    EXPECT_EQ(ReadFileBytes(Dir / "greeting.vyk"), Expected);

    TCliRun Opened = Decrypt(Data / "greeting.vyk", Password);
    ASSERT_EQ(Opened.ExitStatus, 0) << Opened.Err;
    EXPECT_EQ(Opened.Out, Text);

    // A password line may end with CR LF, as from a file written on Windows.
    Opened = Decrypt(Data / "greeting.vyk", "Schlüssel-Straße\r\n");
    EXPECT_EQ(Opened.Out, Text);
}

// Printing drops the byte order mark, turns CR LF and a lone CR into LF, and ends the last line if
// it had no end: "Birnen" comes out with a line feed that the file lacks.
TEST_F(CliEndToEnd, PrintsEveryTextEncodingAsUtf8)
{
    // Some literals are split because a hex escape swallows each hex digit that follows: without
    // the break, the "e" after \x9F would become part of the number. The UTF-16 text needs its
    // length, 2 bytes of mark and 3 characters of 2 bytes each, because it contains NUL bytes.
    const struct
    {
        const char* Name;
        std::string Bytes;
        std::string Printed;
    } Cases[] = {
        {"utf8 with mark", "\xEF\xBB\xBF\xC3\x84pfel\r\nBirnen", "\xC3\x84pfel\nBirnen\n"},
        {"utf8 without mark",
         "Gr\xC3\xBC\xC3\x9F"
         "e\n",
         "Gr\xC3\xBC\xC3\x9F"
         "e\n"},
        {"windows-1252", "caf\xE9 \x80\n", "caf\xC3\xA9 \xE2\x82\xAC\n"},
        {"utf16le with mark",
         std::string("\xFF\xFE"
                     "H\0i\0\n\0",
                     8),
         "Hi\n"},
        {"old mac line ends", "one\rtwo\r", "one\ntwo\n"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto Plain = Dir.WriteFile("text.txt", Case.Bytes);
        ASSERT_EQ(Encrypt({Plain.string()}, "pw\n").ExitStatus, 0);
        TCliRun Opened = Decrypt(Dir / "text.vyk", "pw\n");
        ASSERT_EQ(Opened.ExitStatus, 0) << Opened.Err;
        EXPECT_EQ(Opened.Out, Case.Printed);
    }
}

// --raw gives back the file exactly as it was: mark, line ends, encoding, NUL bytes, a last line without
// its end, and no zero fill, whatever the size's remainder of 16.
TEST_F(CliEndToEnd, RawDecryptionGivesBackTheOriginalBytes)
{
    // The binary row ends in a NUL byte of its own. Its 7 bytes share a block with 9 bytes of
    // fill, so cutting off trailing zeros would lose the last byte of the file; the end has to
    // come from the stored size. The long row leaves a remainder of 3, since 100003 = 6250 * 16 +
    // 3, and the row with exactly one block has no fill.
    const struct
    {
        const char* Name;
        std::string Bytes;
    } Cases[] = {
        {"utf8 with mark and CR LF", "\xEF\xBB\xBF\xC3\x84pfel\r\nBirnen"},
        {"windows-1252", "caf\xE9 \x80\r\n"},
        {"utf16le with mark", std::string("\xFF\xFE"
                                          "H\0i\0\r\0\n\0",
                                          10)},
        {"binary with NUL bytes", std::string("a\0\0\xFF\n\r\0", 7)},
        {"exactly one block", "0123456789abcdef"},
        {"long", LinesOfSize(100003)},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto Plain = Dir.WriteFile("notes.txt", Case.Bytes);
        ASSERT_EQ(Encrypt({Plain.string()}, "pw\n").ExitStatus, 0);
        TCliRun Opened = Run({"decrypt", "--raw", "--password-stdin", (Dir / "notes.vyk").string()}, "pw\n");
        ASSERT_EQ(Opened.ExitStatus, 0) << Opened.Err;
        EXPECT_EQ(Opened.Out, ReadFileBytes(Plain));
        EXPECT_TRUE(OnlyOriginalFormatNotes(Opened.Err)) << Opened.Err;
    }

    // The text file exists from the loop above, so the refusal can only be due to the option.
    // Status 2 means a wrong command line; the missing container below gives 1, as the command
    // line itself is fine.
    TCliRun Refused = Run({"encrypt", "--raw", "--password-stdin", (Dir / "notes.txt").string()}, "pw\n");
    EXPECT_EQ(Refused.ExitStatus, 2);
    TCliRun Missing = Run({"decrypt", "--raw", "--password-stdin", (Dir / "none.vyk").string()}, "pw\n");
    EXPECT_EQ(Missing.ExitStatus, 1);
    EXPECT_EQ(Missing.Out, "");
}

TEST_F(CliEndToEnd, DecryptWritesNothingToDisk)
{
    auto Plain = Dir.WriteFile("secret.txt", "top secret\n");
    ASSERT_EQ(Encrypt({Plain.string()}, "pw\n", true).ExitStatus, 0);
    // Taken after encryption with --delete, so the listing holds the container but no longer the
    // text, and a text file written by the decryption would stand out.
    auto Before = FolderNames(Dir.Path());
    TTempDir Temporary;
    // The child inherits this variable, so temporary files placed by the usual convention would
    // land in a folder that starts out empty and is inspected below. It has to be set before the
    // program is started.
    TScopedEnv TemporaryForTheProgram("TMPDIR", Temporary.Path().string());
    TCliRun Opened = Decrypt(Dir / "secret.vyk", "pw\n");
    EXPECT_EQ(Opened.Out, "top secret\n");
    EXPECT_EQ(FolderNames(Dir.Path()), Before);
    EXPECT_EQ(FolderNames(Temporary.Path()), std::vector<std::string>{});
}

TEST_F(CliEndToEnd, DeletesTextFilesOnlyWhenAskedAndOnlyAfterSuccess)
{
    auto Kept = Dir.WriteFile("kept.txt", "stays\n");
    ASSERT_EQ(Encrypt({Kept.string()}, "pw\n").ExitStatus, 0);
    EXPECT_TRUE(fs::exists(Kept));

    auto First = Dir.WriteFile("first.txt", "one\n");
    auto Empty = Dir.WriteFile("empty.txt", "");
    auto Last = Dir.WriteFile("last.txt", "three\n");
    // Two of the four files fail, yet the batch goes on: last.txt comes after both failures and is
    // still encrypted. One failure is enough for status 1, and only the failed files get a line on
    // standard error.
    TCliRun Batch = Encrypt({First.string(), Empty.string(), (Dir / "gone.txt").string(), Last.string()}, "pw\n", true);
    EXPECT_EQ(Batch.ExitStatus, 1);
    EXPECT_EQ(LineCount(Batch.Err), 2u) << Batch.Err;
    EXPECT_NE(Batch.Err.find(Empty.string() + ": empty file"), std::string::npos) << Batch.Err;
    EXPECT_NE(Batch.Err.find((Dir / "gone.txt").string() + ": not found"), std::string::npos) << Batch.Err;

    EXPECT_FALSE(fs::exists(First));
    EXPECT_FALSE(fs::exists(Last));
    EXPECT_TRUE(fs::exists(Empty)) << "an empty file counts as a failure and is kept";
    // The text files are gone by now, so the containers must give back their contents under the
    // same password.
    EXPECT_EQ(Decrypt(Dir / "first.vyk", "pw\n").Out, "one\n");
    EXPECT_EQ(Decrypt(Dir / "last.vyk", "pw\n").Out, "three\n");
}

TEST_F(CliEndToEnd, ReportsEachFailureByNameWithItsReason)
{
    auto Good = Dir.WriteFile("good.txt", "fine\n");
    ASSERT_EQ(Encrypt({Good.string()}, "pw\n").ExitStatus, 0);
    // Cutting off the 15 header bytes leaves a genuine body: "fine" and its line end are 5 bytes,
    // which fill one block of 16. Rows that combine it with SizeField(5) are therefore right
    // except for the one fault they are about, such as a body cut to 9 bytes.
    std::string Body = ReadFileBytes(Dir / "good.vyk").substr(15);

    // Prepare runs inside the loop, not while the table is built, so a file appears only when its
    // case is due. The lambdas refer to Body and the fixture by reference, so both must outlive
    // the table.
    const struct
    {
        const char* Name;
        const char* Command;
        std::function<fs::path()> Prepare;
        const char* Reason;
    } Cases[] = {
        {"missing text file", "encrypt", [&] { return Dir / "missing.txt"; }, "not found"},
        {"missing container", "decrypt", [&] { return Dir / "missing.vyk"; }, "not found"},
        {"not a container", "decrypt", [&] { return Dir.WriteFile("plain.vyk", "just some text\n"); },
         "not a container"},
        {"wrong tag", "decrypt",
         [&] { return Dir.WriteFile("tag.vyk", "VYK" + std::string("\x54\x59\x6F\x01", 4) + SizeField(5) + Body); },
         "unknown container tag"},
        {"body not whole blocks", "decrypt",
         [&] { return Dir.WriteFile("cut.vyk", "VYK" + Tag + SizeField(5) + Body.substr(0, 9)); }, "damaged body"},
        {"header cut short", "decrypt", [&] { return Dir.WriteFile("short.vyk", "VY"); },
         "too short to be a container"},
        {"negative size", "decrypt", [&] { return Dir.WriteFile("negative.vyk", "VYK" + Tag + SizeField(-7) + Body); },
         "damaged header (negative size)"},
        {"empty container", "decrypt", [&] { return Dir.WriteFile("nothing.vyk", "VYK" + Tag + SizeField(0)); },
         "empty container"},
        {"empty text file", "encrypt", [&] { return Dir.WriteFile("empty.txt", ""); }, "empty file"},
        {"folder in the way of the container", "encrypt",
         [&] {
             // blocked.txt maps to the name blocked.vyk, so a folder of that name must be in place
             // before the program tries to write the container.
             fs::create_directory(Dir / "blocked.vyk");
             return Dir.WriteFile("blocked.txt", "text\n");
         },
         "is a folder, not a regular file"},
        {"already a container name", "encrypt", [&] { return Dir / "good.vyk"; }, "already has the .vyk extension"},
        {"a folder", "decrypt", [&] { return Dir.Path(); }, "is a folder"},
        {"name not valid utf-8", "encrypt", [&] { return Dir.WriteFile("bad\xFF.txt", "text\n"); }, "not valid UTF-8"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        fs::path File = Case.Prepare();
        TCliRun Result = Run({Case.Command, "--password-stdin", File.string()}, "pw\n");
        EXPECT_EQ(Result.ExitStatus, 1);
        EXPECT_EQ(Result.Out, "");
        // The path must be repeated byte for byte, even for the name that holds an invalid UTF-8
        // byte, so that the user can tell which file is meant.
        EXPECT_TRUE(Result.Err.starts_with("kelbraxo-cli: " + File.string() + ": ")) << Result.Err;
        EXPECT_NE(Result.Err.find(Case.Reason), std::string::npos) << Result.Err;
        EXPECT_EQ(LineCount(Result.Err), 1u) << Result.Err;
    }
    // The failed encryption must neither touch the text nor replace the folder that stood in its
    // way.
    EXPECT_EQ(ReadFileBytes(Dir / "blocked.txt"), "text\n");
    EXPECT_TRUE(fs::is_directory(Dir / "blocked.vyk"));
}

TEST_F(CliEndToEnd, AFolderThatCannotBeWrittenKeepsTheTextFile)
{
    // The superuser may write in spite of the permission bits, so the failure this test needs
    // would not occur.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    fs::create_directory(Dir / "locked");
    auto Plain = Dir.WriteFile("locked/notes.txt", "text\n");
    // Read and search permission are enough to open the text, but without write permission no new
    // file can be created in the folder. That separates a failure to write the container from a
    // failure to read the text.
    fs::permissions(Dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    TCliRun Result = Encrypt({Plain.string()}, "pw\n", true);
    // Restored before the first check, because nothing can be removed from the folder without
    // write permission, and a check that ends the test early would leave it locked.
    fs::permissions(Dir / "locked", fs::perms::owner_all);
    EXPECT_EQ(Result.ExitStatus, 1);
    // The reason names the container, which could not be created, not the text, which was read.
    EXPECT_NE(Result.Err.find(Plain.string() + ": the container "), std::string::npos) << Result.Err;
    EXPECT_NE(Result.Err.find("permission denied"), std::string::npos) << Result.Err;
    EXPECT_EQ(ReadFileBytes(Plain), "text\n");
    EXPECT_FALSE(fs::exists(Dir / "locked/notes.vyk"));
}

TEST_F(CliEndToEnd, RefusesAPasswordTheKeyCannotHoldForEncryptionOnly)
{
    auto Plain = Dir.WriteFile("polish.txt", "Dzie\xC5\x84 dobry\n");
    // "Łódź": Ł and ź are not in Windows-1252.
    const std::string Outside = "\xC5\x81\xC3\xB3"
                                "d\xC5\xBA\n";
    TCliRun Refused = Encrypt({Plain.string()}, Outside);
    EXPECT_EQ(Refused.ExitStatus, 1);
    EXPECT_NE(Refused.Err.find("Windows-1252"), std::string::npos) << Refused.Err;
    EXPECT_FALSE(fs::exists(Dir / "polish.vyk"));

    // Elsewhere such a password became '?' for each missing character; those containers open only when
    // asked for, since any such password would open them, and the reading says how it was keyed.
    ASSERT_EQ(Encrypt({Plain.string()}, "?\xC3\xB3"
                                        "d?\n")
                  .ExitStatus,
              0);
    // The default refuses and names the option that would help, without printing any text. With
    // the option the same password opens the container, and standard error still mentions the
    // replacement.
    TCliRun Default = Decrypt(Dir / "polish.vyk", Outside);
    EXPECT_EQ(Default.ExitStatus, 1);
    EXPECT_EQ(Default.Out, "");
    EXPECT_NE(Default.Err.find("--allow-replaced-characters"), std::string::npos) << Default.Err;
    TCliRun Opened =
        Run({"decrypt", "--password-stdin", "--allow-replaced-characters", (Dir / "polish.vyk").string()}, Outside);
    EXPECT_EQ(Opened.ExitStatus, 0) << Opened.Err;
    EXPECT_EQ(Opened.Out, "Dzie\xC5\x84 dobry\n");
    EXPECT_NE(Opened.Err.find("were used as '?'"), std::string::npos) << Opened.Err;
}

TEST_F(CliEndToEnd, RefusesAMissingOrBlankPassword)
{
    auto Plain = Dir.WriteFile("notes.txt", "text\n");
    // The four reasons tell apart an input without a line, a line without a usable password and a
    // line in the wrong encoding. The byte E9 is é in Windows-1252 but incomplete in UTF-8, so the
    // password line is read strictly as UTF-8.
    const struct
    {
        const char* Name;
        std::string Input;
        const char* Reason;
    } Cases[] = {
        {"nothing on standard input", "", "no password on standard input"},
        {"empty line", "\n", "the password is empty"},
        {"blanks only", " \t \n", "the password is empty"},
        {"not utf-8", "caf\xE9\n", "not valid UTF-8"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TCliRun Result = Encrypt({Plain.string()}, Case.Input);
        EXPECT_EQ(Result.ExitStatus, 1);
        EXPECT_NE(Result.Err.find(Case.Reason), std::string::npos) << Result.Err;
        EXPECT_FALSE(fs::exists(Dir / "notes.vyk"));
    }
    // Without a terminal and without --password-stdin there is nobody to ask.
    TCliRun NoTerminal = Run({"encrypt", Plain.string()}, "pw\n");
    // A password does wait on standard input here, but it must not be used unless --password-stdin
    // asks for it.
    EXPECT_EQ(NoTerminal.ExitStatus, 1);
    EXPECT_NE(NoTerminal.Err.find("--password-stdin"), std::string::npos) << NoTerminal.Err;
    EXPECT_FALSE(fs::exists(Dir / "notes.vyk"));
}

TEST_F(CliEndToEnd, AnswersHelpVersionAndWrongCommandLines)
{
    TCliRun Version = Run({"--version"});
    EXPECT_EQ(Version.ExitStatus, 0);
    EXPECT_EQ(Version.Out, "kelbraxo-cli 1.0\n");
    TCliRun Help = Run({"--help"});
    EXPECT_EQ(Help.ExitStatus, 0);
    EXPECT_NE(Help.Out.find("encrypt [--delete] [--password-stdin] [--format N] [--output NAME]"), std::string::npos);

    const std::vector<std::vector<std::string>> Wrong = {
        {},
        {"encrypt"},
        {"decrypt", "a.vyk", "b.vyk"},
        {"decrypt", "--delete", "a.vyk"},
        {"encrypt", "--password", "secret", "a.txt"},
        {"unseal", "a.vyk"},
    };
    // The files named in these lines do not exist, yet the status is 2 and not 1: the command line
    // is refused before a file is looked at. Standard output stays empty and the message points to
    // --help.
    for (const auto& Args : Wrong) {
        SCOPED_TRACE(testing::PrintToString(Args));
        TCliRun Result = Run(Args, "pw\n");
        EXPECT_EQ(Result.ExitStatus, 2);
        EXPECT_EQ(Result.Out, "");
        EXPECT_NE(Result.Err.find("--help"), std::string::npos) << Result.Err;
    }
    EXPECT_EQ(FolderNames(Dir.Path()), std::vector<std::string>{});
}

// Stopped or killed in the middle of a file, the program leaves no partial or temporary file, the
// earlier container as it was and the text file despite --delete.
TEST_F(CliEndToEnd, StoppedOrKilledDuringEncryptionLeavesNothingBehind)
{
    // Close to the largest file the container allows, and sparse, so that it costs no disk space but
    // takes long enough to encrypt that the signal lands in the middle.
    auto Plain = Dir / "large.txt";
    {
        // The inner block closes the stream, so the empty file exists and is no longer open when
        // its size is changed.
        std::ofstream Create(Plain, std::ios::binary);
    }
    fs::resize_file(Plain, (uint64_t{1} << 31) - 64);
    auto Earlier = Dir.WriteFile("large.vyk", "the earlier container");
    // Holds just the text and the earlier container. The same two files serve all four signals, so
    // each round depends on the one before having left them untouched.
    const std::vector<std::string> Before = FolderNames(Dir.Path());

    const struct
    {
        int Signal;
        // A signal the program handles ends it with 128 plus its number: 2 gives 130, 15 gives 143
        // and 1 gives 129. SIGKILL cannot be handled, so the child dies of it and Finish reports
        // the negated number.
        int ExitStatus;
    } Cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}, {SIGKILL, -SIGKILL}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Signal);
        TCliOnTerminal Terminal({"encrypt", "--delete", "--password-stdin", Plain.string()});
        Terminal.Type("pw\n");
        // The progress line shows that the container is being written.
        ASSERT_TRUE(Terminal.WaitFor(": 1%")) << "encryption never started: " << Terminal.Shown();
        kill(Terminal.Pid(), Case.Signal);
        EXPECT_EQ(Terminal.Finish(), Case.ExitStatus);

        // After SIGKILL the program has no chance to clean up, so this holds only if an unfinished
        // container never has a name in the folder while it is being written.
        EXPECT_EQ(FolderNames(Dir.Path()), Before);
        EXPECT_EQ(ReadFileBytes(Earlier), "the earlier container");
        EXPECT_EQ(fs::file_size(Plain), (uint64_t{1} << 31) - 64) << "the text file stays despite --delete";
    }
}

TEST_F(CliEndToEnd, AsksTwiceOnTheTerminalWithoutEcho)
{
    auto Plain = Dir.WriteFile("diary.txt", "dear diary\n");
    {
        TCliOnTerminal Terminal({"encrypt", Plain.string()});
        ASSERT_TRUE(Terminal.WaitFor("Password: "));
        // Checked once the prompt is visible, so echo must already be off when the program asks.
        // Typing before the prompt could show the password on the screen.
        EXPECT_FALSE(Terminal.EchoOn());
        Terminal.Type("sesame-one\n");
        ASSERT_TRUE(Terminal.WaitFor("Repeat password: "));
        Terminal.Type("sesame-two\n");
        EXPECT_EQ(Terminal.Finish(), 1);
        EXPECT_NE(Terminal.Shown().find("the two passwords differ"), std::string::npos) << Terminal.Shown();
        // Both typed passwords begin with "sesame", so one search covers the two of them.
        EXPECT_EQ(Terminal.Shown().find("sesame"), std::string::npos) << "typed password echoed";
        EXPECT_FALSE(fs::exists(Dir / "diary.vyk"));
    }
    {
        TCliOnTerminal Terminal({"encrypt", Plain.string()});
        ASSERT_TRUE(Terminal.WaitFor("Password: "));
        // The password is typed as UTF-8, and the container is opened below with the same bytes on
        // standard input, so both ways of entering it must lead to the same key.
        Terminal.Type("sesame-\xC3\xA4\n");
        ASSERT_TRUE(Terminal.WaitFor("Repeat password: "));
        Terminal.Type("sesame-\xC3\xA4\n");
        EXPECT_EQ(Terminal.Finish(), 0) << Terminal.Shown();
        EXPECT_TRUE(Terminal.EchoOn());
    }
    EXPECT_EQ(Decrypt(Dir / "diary.vyk", "sesame-\xC3\xA4\n").Out, "dear diary\n");
    {
        TCliOnTerminal Terminal({"decrypt", (Dir / "diary.vyk").string()});
        ASSERT_TRUE(Terminal.WaitFor("Password: "));
        Terminal.Type("sesame-\xC3\xA4\n");
        EXPECT_EQ(Terminal.Finish(), 0);
        // Decryption asks once only; the second prompt belongs to encryption, where a slip of the
        // finger would seal the text under an unknown password.
        EXPECT_EQ(Terminal.Shown().find("Repeat"), std::string::npos);
        EXPECT_NE(Terminal.Shown().find("dear diary"), std::string::npos) << Terminal.Shown();
    }
}

TEST_F(CliEndToEnd, CtrlCAtThePasswordPromptRestoresTheTerminal)
{
    auto Plain = Dir.WriteFile("diary.txt", "dear diary\n");
    TCliOnTerminal Terminal({"encrypt", Plain.string()});
    ASSERT_TRUE(Terminal.WaitFor("Password: "));
    ASSERT_FALSE(Terminal.EchoOn());
    // The byte 03 is what Ctrl-C sends; the terminal turns it into SIGINT only while signal keys
    // are enabled. The prompt may therefore switch off echo but not those keys. No line end is
    // typed, so the program is interrupted while it still waits for the line, and it must turn
    // echo on again before it ends.
    Terminal.Type("half-typ\x03");
    EXPECT_EQ(Terminal.Finish(), 130);
    EXPECT_TRUE(Terminal.EchoOn());
    EXPECT_FALSE(fs::exists(Dir / "diary.vyk"));
}

TEST_F(CliEndToEnd, ShowsProgressOnATerminalAndCtrlCStopsDecryptionWithoutText)
{
    // A sparse container with a 256 MiB body: large enough for a progress line and for Ctrl-C to
    // arrive while it is read.
    const int64_t BodySize = int64_t{256} << 20;
    // Only the 15 header bytes are written; the next step extends the file with a hole that reads
    // as zeros. The body of 268435456 bytes matches the size field and consists of whole blocks,
    // so the header and length checks pass and the long reading begins.
    auto Container = Dir.WriteFile("large.vyk", "VYK" + Tag + SizeField(BodySize));
    fs::resize_file(Container, 15 + BodySize);

    TCliOnTerminal Terminal({"decrypt", Container.string()});
    ASSERT_TRUE(Terminal.WaitFor("Password: "));
    Terminal.Type("pw\n");
    // The file name and then the percent sign show that the password was taken and work is under
    // way. Sent any earlier, Ctrl-C could hit the prompt instead, which is the case of the test
    // above.
    ASSERT_TRUE(Terminal.WaitFor(Container.string() + ": ")) << Terminal.Shown();
    ASSERT_TRUE(Terminal.WaitFor("%")) << Terminal.Shown();
    Terminal.Type("\x03");
    EXPECT_EQ(Terminal.Finish(), 130);
    EXPECT_NE(Terminal.Shown().find(Container.string() + ": aborted"), std::string::npos) << Terminal.Shown();
    // An interrupted decryption leaves the folder as it was, with the container alone in it.
    EXPECT_EQ(FolderNames(Dir.Path()), std::vector<std::string>{"large.vyk"});
}

} // namespace
