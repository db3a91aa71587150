/*
 * Encrypts files into containers and decrypts them into line lists on a real file system, checking
 * result codes, exact sizes and what is left on disk. Prepared fixtures cover malformed headers
 * and text encodings; the other tests make their files in a temporary folder. Three promises
 * recur: a refused or aborted encryption leaves the text and any earlier container as they were,
 * no partial file remains, and a failed decryption does not touch the caller's lines. Folder
 * listings and a list filled beforehand are how these are observed.
 */
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FolderContents.h"
#include "SimulatedKeyState.h"
#include "TempDir.h"
#include "crypto/Container.h"
#include "platform/files/FileStream.h"
#include "platform/files/FileSystem.h"
#include "util/StringList.h"

namespace fs = std::filesystem;

namespace {

const String FixturePassword = u"Kelbraxo";

// The fallback is a relative path, so without the environment variable the tests must be started
// from the folder that holds tests/data.
fs::path Fixture(const char* Name)
{
    const char* Data = std::getenv("KELBRAXO_TEST_DATA");
    return fs::path(Data ? Data : "tests/data") / "engine" / Name;
}

String S(const fs::path& Path)
{
    return StringFromPath(Path);
}

// Copied into a vector so that a whole list can be compared, and printed, by one EXPECT_EQ.
std::vector<String> LinesOf(const TStringList& Lines)
{
    std::vector<String> Result;
    for (int I = 0; I < Lines.Count(); ++I)
        Result.push_back(Lines[I]);
    return Result;
}

// Repeats 'A' to 'W'. The period of 23 does not divide 16, so neighbouring blocks differ and a
// swapped or repeated block shows. With no line break in it, the text comes back as a single line.
std::string Pattern(size_t Size)
{
    std::string Bytes(Size, '\0');
    for (size_t I = 0; I < Size; ++I)
        Bytes[I] = static_cast<char>('A' + I % 23);
    return Bytes;
}

} // namespace

TEST(ContainerFiles, FixturesGiveEveryResultCode)
{
    struct TCase
    {
        // A positive value is a text's size and the named codes are failures, but other negative
        // numbers occur too: two fixtures are expected to give -7 and -3.
        const char* Name;
        int64_t Expected;
    };
    const TCase Cases[] = {
        {"does-not-exist.vyk", vykErrNoSource},
        {"two-bytes.vyk", vykErrException},
        {"wrong-magic.vyk", vykErrMagic},
        {"lower-case-magic.vyk", vykErrMagic},
        {"magic-only.vyk", vykErrException},
        {"wrong-tag.vyk", vykErrTag},
        {"no-size.vyk", vykErrException},
        {"odd-body.vyk", vykErrTransform},
        {"header-only.vyk", 0},
        {"stated-zero.vyk", 0},
        {"negative-size.vyk", -7},
        {"stated-minus-three.vyk", -3},
        {"windows-1252.vyk", 29},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TStringList Lines;
        // A line put in beforehand shows whether the call touched the list.
        Lines.Add(u"kept");
        EXPECT_EQ(DecryptContainerToLines(S(Fixture(Case.Name)), FixturePassword, Lines, nullptr), Case.Expected);
        // Zero belongs here as well: a container without text leaves the list alone instead of
        // clearing it.
        if (Case.Expected <= 0) {
            EXPECT_EQ(LinesOf(Lines), std::vector<String>{u"kept"});
        }
    }
}

TEST(ContainerFiles, TextIsDecodedByMarkOrContent)
{
    struct TCase
    {
        const char* Name;
        std::vector<String> Lines;
    };
    // The first three hold the same two lines in different encodings and must read alike. In the
    // fourth, the 5 letters and 11 zeros make up one block of 16, all that the body has to give.
    const TCase Cases[] = {
        {"windows-1252.vyk", {u"Grüße aus Köln", u"Preis: 20 €"}},
        {"utf8-bom.vyk", {u"Grüße aus Köln", u"Preis: 20 €"}},
        {"utf8-plain.vyk", {u"Grüße aus Köln", u"Preis: 20 €"}},
        // More stated than the body holds: only the decrypted bytes, zero fill included.
        {"stated-larger.vyk", {String(u"Hello") + String(11, u'\0')}},
        {"header-only-stating-five.vyk", {}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TStringList Lines;
        Lines.Add(u"replaced");
        // Only the sign is checked, for the result need not match what was read: the last case
        // gives a positive result and yet an emptied list.
        EXPECT_GT(DecryptContainerToLines(S(Fixture(Case.Name)), FixturePassword, Lines, nullptr), 0);
        EXPECT_EQ(LinesOf(Lines), Case.Lines);
    }
}

TEST(ContainerFiles, RoundTripsAndSizes)
{
    TTempDir Dir;
    struct TCase
    {
        size_t Size;
        int64_t ContainerSize;
    };
    // A container is a 15-byte header and the text filled up to whole blocks of 16. So 5 and 16
    // bytes both give 15 + 16 = 31, 17 gives 15 + 32 = 47, and 1000 gives 15 + 1008 = 1023.
    for (const TCase Case : {TCase{5, 31}, TCase{16, 31}, TCase{17, 47}, TCase{1000, 1023}}) {
        SCOPED_TRACE(Case.Size);
        const std::string Text = Pattern(Case.Size);
        const fs::path Source = Dir.WriteFile("note.txt", Text);
        const fs::path Target = Dir / "note.vyk";
        int Reports = 0;
        // The callback counts its calls and returns true each time, which lets the encryption go
        // on.
        ASSERT_EQ(EncryptFileToContainer(S(Source), S(Target), u"pässword", [&](TStream&) { return ++Reports > 0; }),
                  static_cast<int64_t>(Case.Size));
        EXPECT_EQ(static_cast<int64_t>(fs::file_size(Target)), Case.ContainerSize);
        // Only full blocks of text are reported, not the filled-up last one: 5 bytes give no
        // report, 16 and 17 give one, 1000 give 62.
        EXPECT_EQ(Reports, static_cast<int>(Case.Size / 16));

        TStringList Lines;
        ASSERT_EQ(DecryptContainerToLines(S(Target), u"pässword", Lines, nullptr), static_cast<int64_t>(Case.Size));
        EXPECT_EQ(LinesOf(Lines), std::vector<String>{String(Text.begin(), Text.end())});
        // Exactly two names, so no temporary file has stayed behind. Later rounds also replace the
        // container of the round before.
        EXPECT_EQ(FolderNames(Dir.Path()), (std::vector<std::string>{"note.txt", "note.vyk"}));
    }
}

TEST(ContainerFiles, PasswordsSharingSixteenBytesShareTheKey)
{
    TTempDir Dir;
    const fs::path Source = Dir.WriteFile("a.txt", "shared key");
    const fs::path Target = Dir / "a.vyk";
    // The two passwords agree in their first 16 characters and differ only in the three after
    // them.
    ASSERT_EQ(EncryptFileToContainer(S(Source), S(Target), u"0123456789abcdefONE", nullptr), 10);
    TStringList Lines;
    ASSERT_EQ(DecryptContainerToLines(S(Target), u"0123456789abcdefTWO", Lines, nullptr), 10);
    EXPECT_EQ(LinesOf(Lines), std::vector<String>{u"shared key"});
    // The 17th byte differs from the key's last: the fill of the 10-byte text tells the wrong password.
    TStringList Kept;
    Kept.Add(u"kept");
    TFileReport Report;
    // The result is 10 even with the wrong password, so the number alone does not tell success;
    // the report's cause does. The X stands in the sixteenth place, still within the key, and the
    // 10-byte text leaves 6 bytes of fill to check.
    ASSERT_EQ(DecryptContainerToLines(S(Target), u"0123456789abcdeX", Kept, nullptr, Report), 10);
    EXPECT_EQ(Report.Cause, fcWrongPassword);
    EXPECT_EQ(LinesOf(Kept), std::vector<String>{u"kept"});
}

TEST(ContainerFiles, PasswordOutsideTheCodePageIsRefusedForEncryptionAndReadsOnlyWhenAskedFor)
{
    TTempDir Dir;
    const fs::path Source = Dir.WriteFile("a.txt", "text");
    const fs::path Target = Dir / "a.vyk";
    EXPECT_EQ(EncryptFileToContainer(S(Source), S(Target), u"пароль", nullptr), vykErrException);
    // The refusal comes without a trace of the container in the folder.
    EXPECT_EQ(FolderNames(Dir.Path()), std::vector<std::string>{"a.txt"});

    // A container made where such a password became "??????" opens with it only when asked for.
    TStringList Lines;
    // Six question marks, one for each letter of the Cyrillic password used to open it below.
    ASSERT_EQ(EncryptFileToContainer(S(Source), S(Target), u"??????", nullptr), 4);
    EXPECT_EQ(DecryptContainerToLines(S(Target), u"пароль", Lines, nullptr), vykErrException);
    TFileReport Report;
    TLinesOptions Options;
    Options.Reading.AllowReplacedPassword = true;
    EXPECT_EQ(DecryptContainerToLines(S(Target), u"пароль", Lines, nullptr, Report, Options), 4);
    EXPECT_EQ(LinesOf(Lines), std::vector<String>{u"text"});
    // The text is delivered, but the report records that it was opened with a replaced password.
    EXPECT_EQ(Report.Proof, ppPasswordReplaced);
}

TEST(ContainerFiles, MissingSourceCreatesNothing)
{
    TTempDir Dir;
    EXPECT_EQ(EncryptFileToContainer(S(Dir / "none.txt"), S(Dir / "none.vyk"), u"pw", nullptr), vykErrNoSource);
    EXPECT_TRUE(FolderNames(Dir.Path()).empty());
}

TEST(ContainerFiles, ReplacesAnEarlierContainer)
{
    TTempDir Dir;
    // Longer than the new container, so that a mere overwriting from the start would leave 500
    // bytes instead of 31.
    const fs::path Target = Dir.WriteFile("a.vyk", std::string(500, 'x'));
    const fs::path Source = Dir.WriteFile("a.txt", "new");
    EXPECT_EQ(EncryptFileToContainer(S(Source), S(Target), u"pw", nullptr), 3);
    EXPECT_EQ(fs::file_size(Target), 31u);
}

TEST(ContainerFiles, TargetNamingTheSourceIsRefusedAndTheSourceKept)
{
    TTempDir Dir;
    const std::string Text = "do not lose me";
    const fs::path Source = Dir.WriteFile("a.txt", Text);
    fs::create_hard_link(Source, Dir / "hard.vyk");
    fs::create_symlink(Source, Dir / "soft.vyk");
    // Four ways to name one file. Comparing path texts would miss the hard link and the detour
    // through ".", so the files' identity has to be compared.
    for (const fs::path& Target : {Source, Dir / "hard.vyk", Dir / "soft.vyk", Dir / "." / "a.txt"}) {
        SCOPED_TRACE(Target.string());
        EXPECT_EQ(EncryptFileToContainer(S(Source), S(Target), u"pw", nullptr), vykErrException);
        // Read again after each attempt, as every one of these targets leads to the only copy of
        // the text.
        EXPECT_EQ(ReadFileBytes(Source), Text);
    }
    EXPECT_EQ(FolderNames(Dir.Path()), (std::vector<std::string>{"a.txt", "hard.vyk", "soft.vyk"}));
}

TEST(ContainerFiles, TargetBehindALinkIsReplacedWhereTheLinkPoints)
{
    TTempDir Dir;
    const fs::path Source = Dir.WriteFile("a.txt", "abc");
    // The file behind the link begins like a container. The length 7 is given because the last
    // byte is a zero, at which a plain C string would end.
    const fs::path Real = Dir.WriteFile("real.vyk", std::string("VYK\x54\x59\x6F\x00", 7) + "an older one");
    fs::create_symlink(Real, Dir / "link.vyk");
    EXPECT_EQ(EncryptFileToContainer(S(Source), S(Dir / "link.vyk"), u"pw", nullptr), 3);
    // The new container must land in the file pointed to; replacing the link itself would leave
    // the old one standing under its real name.
    EXPECT_TRUE(fs::is_symlink(Dir / "link.vyk"));
    EXPECT_EQ(fs::file_size(Real), 31u);
}

TEST(ContainerFiles, FilesHeldExclusivelyElsewhereAreNotOpened)
{
    TTempDir Dir;
    const fs::path Source = Dir.WriteFile("a.txt", "abc");
    const fs::path Target = Dir.WriteFile("a.vyk", "earlier");
    {
        // Opened without a sharing mode, the stream holds the file for itself alone, even against
        // a second opening in the same process. Each block's end lets go of the file before the
        // next case.
        TFileStream Holder(Source, fmOpenRead);
        EXPECT_EQ(EncryptFileToContainer(S(Source), S(Target), u"pw", nullptr), vykErrException);
    }
    {
        TFileStream Holder(Target, fmOpenRead);
        EXPECT_EQ(EncryptFileToContainer(S(Source), S(Target), u"pw", nullptr), vykErrException);
        TStringList Lines;
        EXPECT_EQ(DecryptContainerToLines(S(Target), u"pw", Lines, nullptr), vykErrException);
    }
    EXPECT_EQ(ReadFileBytes(Target), "earlier");
    EXPECT_EQ(FolderNames(Dir.Path()), (std::vector<std::string>{"a.txt", "a.vyk"}));
}

TEST(ContainerFiles, EscapeAbortsEncryptionLeavingTheEarlierContainer)
{
    TTempDir Dir;
    const fs::path Source = Dir.WriteFile("a.txt", Pattern(100));
    const fs::path Target = Dir.WriteFile("a.vyk", "earlier container");
    TSimulatedKeyState Keys;
    // No progress procedure is passed, so the simulated key is what stops the run. The 100 bytes
    // make 7 blocks, which leaves work undone when it comes.
    Keys.PressEscapeAfter(2);
    EXPECT_EQ(EncryptFileToContainer(S(Source), S(Target), u"pw", nullptr), vykErrTransform);
    EXPECT_EQ(ReadFileBytes(Target), "earlier container");
    EXPECT_EQ(ReadFileBytes(Source), Pattern(100));
    EXPECT_EQ(FolderNames(Dir.Path()), (std::vector<std::string>{"a.txt", "a.vyk"}));

    // Armed anew for a second run, this time with no earlier container: here the target must not
    // come into being at all.
    Keys.PressEscapeAfter(2);
    const fs::path Fresh = Dir / "fresh.vyk";
    EXPECT_EQ(EncryptFileToContainer(S(Source), S(Fresh), u"pw", nullptr), vykErrTransform);
    EXPECT_FALSE(fs::exists(Fresh));
}

TEST(ContainerFiles, EscapeDuringDecryptionShowsTheTextSoFar)
{
    TTempDir Dir;
    const std::string Text = "0123456789abcdefFIRST BLOCK DONEand the rest never shown";
    const fs::path Source = Dir.WriteFile("a.txt", Text);
    const fs::path Target = Dir / "a.vyk";
    ASSERT_EQ(EncryptFileToContainer(S(Source), S(Target), u"pw", nullptr), 56);
    TSimulatedKeyState Keys;
    Keys.PressEscapeAfter(1);
    TStringList Lines;
    // The result is still the full 56 bytes, though only two blocks of 16 were decrypted; a caller
    // cannot see the stop from it. Unlike an aborted encryption, what was done so far is kept.
    EXPECT_EQ(DecryptContainerToLines(S(Target), u"pw", Lines, nullptr), 56);
    EXPECT_EQ(LinesOf(Lines), std::vector<String>{u"0123456789abcdefFIRST BLOCK DONE"});
}

// The disk fills up: a child process may write only a few bytes per file (RLIMIT_FSIZE, with SIGXFSZ
// ignored so that writes fail with EFBIG). Its exit status carries the result.
TEST(ContainerFiles, FullDiskLeavesTheEarlierContainerAndTheText)
{
    TTempDir Dir;
    const std::string Text = Pattern(200000);
    const fs::path Source = Dir.WriteFile("big.txt", Text);
    const fs::path Target = Dir.WriteFile("big.vyk", "earlier container");
    // The finished container would be 200015 bytes: 200000 is 12500 whole blocks, and the header
    // adds 15. The limits stop the writing at once, inside the header, early and midway in the
    // body, and at the very last byte.
    for (const rlim_t Limit : {rlim_t(0), rlim_t(10), rlim_t(100), rlim_t(70000), rlim_t(200014)}) {
        SCOPED_TRACE(Limit);
        // The limit holds for a whole process and a lowered hard limit cannot in general be raised
        // again, so it is set in a child and the test process stays free of it.
        const pid_t Child = fork();
        ASSERT_GE(Child, 0);
        if (Child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit Cap{Limit, Limit};
            setrlimit(RLIMIT_FSIZE, &Cap);
            const int64_t Result = EncryptFileToContainer(S(Source), S(Target), u"pw", nullptr);
            // _exit ends the child without running the test framework's exit handlers or flushing
            // output buffers copied from the parent. An exit status cannot be negative, so the
            // code's sign is turned: -3 becomes 3.
            _exit(Result > 0 ? 0 : static_cast<int>(-Result));
        }
        int Status = 0;
        ASSERT_EQ(waitpid(Child, &Status, 0), Child);
        // A child killed by a signal has no exit status to read.
        ASSERT_TRUE(WIFEXITED(Status));
        // Which of the two codes comes may depend on where the writing failed; 0, a success, must
        // not occur.
        EXPECT_TRUE(WEXITSTATUS(Status) == 2 || WEXITSTATUS(Status) == 3) << WEXITSTATUS(Status);
        EXPECT_EQ(ReadFileBytes(Target), "earlier container");
        EXPECT_EQ(ReadFileBytes(Source), Text);
        EXPECT_EQ(FolderNames(Dir.Path()), (std::vector<std::string>{"big.txt", "big.vyk"}));
    }
}

TEST(ContainerFiles, ProgressSeesTheFileBeingRead)
{
    TTempDir Dir;
    const fs::path Source = Dir.WriteFile("a.txt", Pattern(40));
    const fs::path Target = Dir / "a.vyk";
    std::vector<std::pair<int64_t, int64_t>> Seen;
    const TProgressProc Record = [&](TStream& Read) {
        Seen.emplace_back(Read.GetPosition(), Read.GetSize());
        return true;
    };
    ASSERT_EQ(EncryptFileToContainer(S(Source), S(Target), u"pw", Record), 40);
    // Encryption reads the text: positions 16 and 32 of 40, with no report for the last 8 bytes.
    EXPECT_EQ(Seen, (std::vector<std::pair<int64_t, int64_t>>{{16, 40}, {32, 40}}));
    Seen.clear();
    TStringList Lines;
    ASSERT_EQ(DecryptContainerToLines(S(Target), u"pw", Lines, Record), 40);
    // Decryption reads the container of 15 + 48 = 63 bytes. The header is already behind it, so
    // the first block ends at 31, and the third, filled up to a whole block, is reported too.
    EXPECT_EQ(Seen, (std::vector<std::pair<int64_t, int64_t>>{{31, 63}, {47, 63}, {63, 63}}));
}

// Also a text just short of 2^31 bytes, whose zero-filled body would be 2^31 bytes: no container could
// give it back.
TEST(ContainerFiles, TextOfTwoGibibytesIsRefusedWithoutAPartialContainer)
{
    // The first size, 2147483633, is one byte above the largest text allowed, 2147483632, which is
    // itself a multiple of 16. Filling it up to whole blocks gives exactly 2^31.
    for (const uint64_t Size : {(uint64_t(1) << 31) - 15, uint64_t(1) << 31}) {
        SCOPED_TRACE(Size);
        TTempDir Dir;
        const fs::path Source = Dir / "huge.txt";
        {
            // Creates the empty file; the inner block closes it before it is resized.
            std::ofstream Create(Source);
        }
        fs::resize_file(Source, Size); // sparse: costs no disk space
        const fs::path Target = Dir.WriteFile("huge.vyk", "earlier");
        TFileReport Report;
        EXPECT_EQ(EncryptFileToContainer(S(Source), S(Target), u"pw", nullptr, Report), vykErrException);
        EXPECT_EQ(Report.Cause, fcTooLarge);
        EXPECT_EQ(ReadFileBytes(Target), "earlier");
        EXPECT_EQ(FolderNames(Dir.Path()), (std::vector<std::string>{"huge.txt", "huge.vyk"}));
    }
}

// Files far larger than memory, made sparse: the header decides the result before the body's size
// is of any concern, and a body beyond the 32-bit limit is refused without running out of memory.
TEST(ContainerFiles, HugeFilesGiveTheirHeaderResultWithoutTheMemoryOfTheirSize)
{
    struct TCase
    {
        const char* Name;
        std::string Start;
        int64_t Expected;
    };
    // Each start gets one step further: wrong at the first bytes, wrong only at the tag, then a
    // complete header of 15 bytes. The lengths are given because the strings contain zero bytes.
    const TCase Cases[] = {
        {"video renamed", std::string("\x1A\x45\xDF\xA3", 4), vykErrMagic},
        {"other tag", std::string("VYK\x01\x00\x00\x00", 7), vykErrTag},
        {"container", std::string("VYK\x54\x59\x6F\x00\x00\x00\x00\x00\x00\x01\x00\x00", 15), vykErrException},
    };
    TTempDir Dir;
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const fs::path Path = Dir.WriteFile("huge.vyk", Case.Start);
        // Extends the file to 2^40 bytes; the added part reads as zeros and takes no disk space
        // where sparse files are supported.
        fs::resize_file(Path, uint64_t(1) << 40);
        TStringList Lines;
        Lines.Add(u"kept");
        EXPECT_EQ(DecryptContainerToLines(S(Path), u"pw", Lines, nullptr), Case.Expected);
        EXPECT_EQ(LinesOf(Lines), std::vector<String>{u"kept"});
    }
}
