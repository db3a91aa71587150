/*
 * Drives encryption, decryption, source deletion and batch claims against hostile or changing
 * files and checks the result code, the reported cause and what is left on the disk. Most tests
 * build a folder, take a FolderSnapshot, make one call and compare the folder with the snapshot,
 * so stray temporaries show up as well as damaged files. A deletion test must hand
 * DeleteEncryptedSource the same TFileReport that the encryption filled. Expected sizes follow
 * from the layout: 15 header bytes, then the text filled up to whole blocks of 16, so 9 bytes of
 * text give a container of 31.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FolderContents.h"
#include "TempDir.h"
#include "crypto/Container.h"
#include "crypto/EncryptionBatch.h"
#include "platform/files/FileSystem.h"
#include "util/StringList.h"

namespace fs = std::filesystem;

namespace {

String S(const fs::path& Path)
{
    return StringFromPath(Path);
}

// ASSERT_EQ needs a function that returns void, and a failure leaves only this helper, not the
// test that called it.
void MakeFifo(const fs::path& Path)
{
    ASSERT_EQ(::mkfifo(Path.c_str(), 0600), 0);
}

// A listening socket's name stays in the folder while the descriptor is open.
int MakeSocket(const fs::path& Path)
{
    const int Handle = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    // sun_path is a short fixed array, so the folder's path has to be short: snprintf cuts a
    // longer one, and bind would then create a different name from the one the test looks at.
    std::snprintf(Address.sun_path, sizeof Address.sun_path, "%s", Path.c_str());
    EXPECT_EQ(::bind(Handle, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
    // The caller owns the descriptor and closes it after the check.
    return Handle;
}

// Makes a real container and returns its bytes, so that tests can cut it up or patch it. Both
// working files are removed again and leave nothing in the caller's folder. A text of 100 bytes
// gives 127: 15 of header and 112 of body.
std::string Container(const std::string& Plain, const String& Password, const TTempDir& Dir)
{
    const fs::path Source = Dir.WriteFile("plain.tmp", Plain);
    const fs::path Target = Dir / "made.tmp";
    EXPECT_EQ(EncryptFileToContainer(S(Source), S(Target), Password, nullptr), static_cast<int64_t>(Plain.size()));
    std::string Bytes = ReadFileBytes(Target);
    fs::remove(Source);
    fs::remove(Target);
    return Bytes;
}

// Builds the header's size field, lowest byte first: 300 gives 2C 01 and six zero bytes. The cast
// to unsigned before the shift lets negative sizes through as their two's complement, so -2
// becomes FE followed by seven FF.
std::string SizeField(int64_t Size)
{
    std::string Field(8, '\0');
    for (int I = 0; I < 8; ++I)
        Field[I] = static_cast<char>(static_cast<uint64_t>(Size) >> (8 * I));
    return Field;
}

} // namespace

// Nothing but a whole container of a text takes the target's name: an empty or zero-sized source
// leaves the earlier container byte for byte and no file behind.
TEST(ContainerSafety, AResultOfZeroCommitsNothing)
{
    struct TCase
    {
        const char* Name;
        std::function<fs::path(const TTempDir&)> Source;
    };
    const TCase Cases[] = {
        {"empty text", [](const TTempDir& Dir) { return Dir.WriteFile("e.txt", ""); }},
        {"a file under /proc, whose size reads as 0", [](const TTempDir&) { return fs::path("/proc/self/stat"); }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TTempDir Dir;
        const fs::path Source = Case.Source(Dir);
        for (const bool Earlier : {true, false}) {
            if (Earlier)
                Dir.WriteFile("e.vyk", "an earlier container of 31 byte");
            // Taken after the setup, so any later difference comes from the encryption itself.
            const auto Before = FolderSnapshot(Dir.Path());
            TFileReport Report;
            // An empty source is no failure code but a result of 0, so a caller that looks only
            // for negative results would miss that no container was written; the cause tells it.
            EXPECT_EQ(EncryptFileToContainer(S(Source), S(Dir / "e.vyk"), u"pw", nullptr, Report), 0);
            EXPECT_EQ(Report.Cause, fcEmpty);
            EXPECT_EQ(FolderSnapshot(Dir.Path()), Before);
        }
    }
}

// Devices, FIFOs, sockets and folders, directly or through a link, are refused at once: the test would
// hang where one of them were opened for blocking reads or writes.
TEST(ContainerSafety, OnlyRegularFilesAreReadOrReplaced)
{
    struct TCase
    {
        const char* Name;
        std::function<void(const TTempDir&)> Make; // makes n.txt and n.vyk
        bool Decrypt;
        TFileRole Role;
        TFileKind Kind;
        // A folder in place of the source gives vykErrNoSource instead. The cause is fcNotRegular
        // in both cases, so Role and FoundKind are what tell the cases apart.
        int64_t Result = vykErrException;
    };
    // Cases about the target need a good text, otherwise the refusal could come from the source
    // and prove nothing about the container name.
    const auto Text = [](const TTempDir& Dir) { Dir.WriteFile("n.txt", "secret"); };
    const TCase Cases[] = {
        {"text is a FIFO", [](const TTempDir& Dir) { MakeFifo(Dir / "n.txt"); }, false, frSource, fkFifo},
        {"text links to /dev/zero", [](const TTempDir& Dir) { fs::create_symlink("/dev/zero", Dir / "n.txt"); }, false,
         frSource, fkDevice},
        {"text is a folder", [](const TTempDir& Dir) { fs::create_directory(Dir / "n.txt"); }, false, frSource,
         fkFolder, vykErrNoSource},
        {"container name is a FIFO",
         [&](const TTempDir& Dir) {
             Text(Dir);
             MakeFifo(Dir / "n.vyk");
         },
         false, frTarget, fkFifo},
        {"container to read is a folder", [](const TTempDir& Dir) { fs::create_directory(Dir / "n.vyk"); }, true,
         frSource, fkFolder, vykErrNoSource},
        {"container to read is a FIFO", [](const TTempDir& Dir) { MakeFifo(Dir / "n.vyk"); }, true, frSource, fkFifo},
        {"container to read links to /dev/zero",
         [](const TTempDir& Dir) { fs::create_symlink("/dev/zero", Dir / "n.vyk"); }, true, frSource, fkDevice},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TTempDir Dir;
        Case.Make(Dir);
        // A refused call must leave both names as they were, with no half-written container or
        // temporary beside them.
        const auto Before = FolderSnapshot(Dir.Path());
        TFileReport Report;
        TStringList Lines;
        const int64_t Result = Case.Decrypt
                                   ? DecryptContainerToLines(S(Dir / "n.vyk"), u"pw", Lines, nullptr, Report)
                                   : EncryptFileToContainer(S(Dir / "n.txt"), S(Dir / "n.vyk"), u"pw", nullptr, Report);
        EXPECT_EQ(Result, Case.Result);
        EXPECT_EQ(Report.Cause, fcNotRegular);
        EXPECT_EQ(Report.Role, Case.Role);
        EXPECT_EQ(Report.FoundKind, Case.Kind);
        EXPECT_EQ(FolderSnapshot(Dir.Path()), Before);
    }
    // The socket stands outside the table because its descriptor has to stay open across the call,
    // and a Make function has no way to hand it back.
    TTempDir Dir;
    Text(Dir);
    const int Socket = MakeSocket(Dir / "n.vyk");
    TFileReport Report;
    EXPECT_EQ(EncryptFileToContainer(S(Dir / "n.txt"), S(Dir / "n.vyk"), u"pw", nullptr, Report), vykErrException);
    EXPECT_EQ(Report.FoundKind, fkSocket);
    ::close(Socket);
}

// The text is deleted only when it is still the file that was read, and never through a link.
TEST(ContainerSafety, TheTextIsDeletedOnlyAsItWasRead)
{
    struct TCase
    {
        const char* Name;
        std::function<void(const fs::path& Text)> Meanwhile; // after the encryption, before the deletion
        TFileCause Expected;
    };
    const TCase Cases[] = {
        {"unchanged", [](const fs::path&) {}, fcNone},
        {"grown", [](const fs::path& Text) { std::ofstream(Text, std::ios::app) << "more"; }, fcSourceChanged},
        {"rewritten with the same size",
         [](const fs::path& Text) {
             // Writes into the same file and keeps its 12 bytes of length, so size and identity
             // still match. The time is moved on by a second because a quick rewrite could
             // otherwise fall on the same timestamp.
             std::ofstream(Text) << "Secret text.";
             fs::last_write_time(Text, fs::last_write_time(Text) + std::chrono::seconds(1));
         },
         fcSourceChanged},
        {"replaced by another file",
         [](const fs::path& Text) {
             // Name, size and bytes are those of the text that was read, yet it is another file,
             // so equal content does not permit the deletion.
             fs::remove(Text);
             std::ofstream(Text) << "secret text.";
         },
         fcSourceChanged},
        {"gone", [](const fs::path& Text) { fs::remove(Text); }, fcSourceChanged},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TTempDir Dir;
        const fs::path Text = Dir.WriteFile("a.txt", "secret text.");
        TFileReport Report;
        ASSERT_EQ(EncryptFileToContainer(S(Text), S(Dir / "a.vyk"), u"pw", nullptr, Report), 12);
        ASSERT_EQ(Report.Cause, fcNone);
        Case.Meanwhile(Text);
        // Looked up after Meanwhile, because the last case has already removed the text. The text
        // must survive exactly when it was there and the deletion was refused: "grown" stays,
        // "unchanged" goes, "gone" has nothing to keep.
        const bool Existed = fs::exists(Text);
        EXPECT_EQ(DeleteEncryptedSource(S(Text), Report), Case.Expected);
        EXPECT_EQ(fs::exists(Text), Existed && Case.Expected != fcNone);
    }
}

// The progress callback runs while the encryption is under way, which makes the race repeatable
// without a second thread. The container holds the 64 bytes the text had at the start, and the
// result is a success; only the cause warns that the text has moved on.
TEST(ContainerSafety, ATextThatGrowsWhileItIsReadIsReportedAndKept)
{
    TTempDir Dir;
    const fs::path Text = Dir.WriteFile("a.txt", std::string(64, 'a'));
    bool Appended = false;
    const TProgressProc AppendOnce = [&](TStream&) {
        // The flag limits this to one append however often the callback is called. Returning true
        // lets the encryption go on.
        if (!Appended)
            std::ofstream(Text, std::ios::app) << "appended while encrypting";
        Appended = true;
        return true;
    };
    TFileReport Report;
    EXPECT_EQ(EncryptFileToContainer(S(Text), S(Dir / "a.vyk"), u"pw", AppendOnce, Report), 64);
    EXPECT_EQ(Report.Cause, fcSourceChanged);
    // 64 bytes are exactly four blocks, so there is no fill, and none of the appended bytes got
    // in.
    EXPECT_EQ(fs::file_size(Dir / "a.vyk"), 15u + 64u);
    // The container lacks the appended bytes, so deleting the text now would lose them for good.
    EXPECT_EQ(DeleteEncryptedSource(S(Text), Report), fcSourceChanged);
    EXPECT_EQ(ReadFileBytes(Text), std::string(64, 'a') + "appended while encrypting");
}

// A text that gets shorter while it is read cannot be read to its end: no container is written, the
// earlier one stays byte for byte, no temporary is left, and the cause says so.
TEST(ContainerSafety, ATextThatShrinksWhileItIsReadGivesNoContainer)
{
    TTempDir Dir;
    // Large enough that the text beyond the cut at 1000 bytes is still unread when the callback
    // first runs; a text read in one go would be encrypted whole.
    const fs::path Text = Dir.WriteFile("a.txt", std::string(256 * 1024, 'a'));
    Dir.WriteFile("a.vyk", "the earlier container");
    bool Cut = false;
    const TProgressProc CutOnce = [&](TStream&) {
        if (!Cut)
            fs::resize_file(Text, 1000);
        Cut = true;
        return true;
    };
    const auto Before = FolderSnapshot(Dir.Path());
    TFileReport Report;
    EXPECT_EQ(EncryptFileToContainer(S(Text), S(Dir / "a.vyk"), u"pw", CutOnce, Report), vykErrTransform);
    EXPECT_EQ(Report.Cause, fcSourceShrank);
    auto After = FolderSnapshot(Dir.Path());
    EXPECT_EQ(After["a.txt"].size(), 1000u);
    // The test itself shortened the text, so its old content is put back into the snapshot.
    // Whatever still differs then is the encryption's doing.
    After["a.txt"] = Before.at("a.txt");
    EXPECT_EQ(After, Before);
}

// Memory that runs out while a container is decrypted is told as such, not as a read or write error.
TEST(ContainerSafety, ExhaustedMemoryIsToldAsSuch)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    TTempDir Dir;
    // 768 MiB is a whole number of blocks and is also the size stated in the header, so the
    // container passes as complete and the call gets as far as needing the memory.
    constexpr int64_t Size = int64_t{768} << 20;
    // The explicit length of 7 keeps the zero byte at the end, where a plain C string would stop.
    const fs::path Path = Dir.WriteFile("big.vyk", std::string("VYK\x54\x59\x6F\x00", 7) + SizeField(Size));
    fs::resize_file(Path, 15 + Size); // sparse
    // The limit cannot be taken back once its hard value is lowered, so it is set in a child
    // process and the other tests keep their memory.
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        // Room for the program as it is and a little more, far less than the body.
        long Pages = 0;
        // The first number in statm is the size of the whole address space in pages. Times the
        // page size, plus 64 MiB, it leaves far too little for a body of 768 MiB.
        std::ifstream("/proc/self/statm") >> Pages;
        const rlim_t Limit = static_cast<rlim_t>(Pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (64u << 20);
        const rlimit Cap{Limit, Limit};
        ::setrlimit(RLIMIT_AS, &Cap);
        TStringList Lines;
        TFileReport Report;
        // The child reports through its exit status, which has room for 8 bits: the cause itself,
        // or 255 for any other result. _exit skips the exit handlers and buffered output inherited
        // from the test program.
        const int64_t Result = DecryptContainerToLines(S(Path), u"pw", Lines, nullptr, Report);
        ::_exit(Result == vykErrException ? static_cast<int>(Report.Cause) : 255);
    }
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    // An exception that nobody caught would end the child by a signal and fail here, before the
    // exit status is read.
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), static_cast<int>(fcNoMemory));
}

// Reading follows the link, deleting does not. Removing a.txt would take away only the link and
// leave the text readable in real.txt, so the deletion is refused with its own cause.
TEST(ContainerSafety, ATextBehindALinkIsEncryptedButTheLinkIsNotDeleted)
{
    TTempDir Dir;
    const fs::path Real = Dir.WriteFile("real.txt", "the text");
    fs::create_symlink(Real, Dir / "a.txt");
    TFileReport Report;
    ASSERT_EQ(EncryptFileToContainer(S(Dir / "a.txt"), S(Dir / "a.vyk"), u"pw", nullptr, Report), 8);
    EXPECT_EQ(DeleteEncryptedSource(S(Dir / "a.txt"), Report), fcSourceIsLink);
    EXPECT_TRUE(fs::is_symlink(Dir / "a.txt"));
    EXPECT_EQ(ReadFileBytes(Real), "the text");
}

// Each damaged or mismatched container says what is wrong with it; the text is given only as the
// result code says, and never with bytes beyond the body.
TEST(ContainerSafety, DecryptionReportsTheTrueCause)
{
    TTempDir Dir;
    // The pieces for the table: 7 bytes of magic and tag, 8 of size, then 112 of body, of which 12
    // are fill. FullBlocks has 32 bytes of text and no fill, so a wrong password goes unnoticed
    // there and its garbage is delivered.
    const std::string Whole = Container(std::string(100, 'x'), u"right", Dir);
    const std::string Header = Whole.substr(0, 7);
    const std::string Body = Whole.substr(15);
    const std::string FullBlocks = Container(std::string(32, 'y'), u"right", Dir);
    struct TCase
    {
        const char* Name;
        std::string Bytes;
        String Password;
        // A positive result is the size stated in the header, not the number of bytes delivered:
        // the container cut to 48 bytes of body still gives 100. A negative stated size is
        // returned as it is, so only the cause tells it from an error code.
        int64_t Result;
        TFileCause Cause;
        // The text bytes the body can supply, at most the stated size: 112 bytes of body stating
        // 100 count as 100, and 48 count as 48. Compared only where the result is positive.
        int64_t BodySize;
        bool LinesKept;
    };
    // With 99 stated, the last block should hold 3 bytes of text and 13 of fill, but the first of
    // those 13 is the hundredth x. The fill check fails although the password is right. The body
    // of 50 bytes is three blocks and 2 bytes over, which cannot be decrypted at all.
    const TCase Cases[] = {
        {"whole", Whole, u"right", 100, fcNone, 100, false},
        {"wrong password, fill tells", Whole, u"wrong", 100, fcWrongPassword, 100, true},
        {"wrong password, no fill to tell", FullBlocks, u"wrong", 32, fcNone, 32, false},
        {"cut on a block boundary", Whole.substr(0, 15 + 48), u"right", 100, fcIncomplete, 48, false},
        {"header only, stating 100", Whole.substr(0, 15), u"right", 100, fcIncomplete, 0, false},
        {"body not whole blocks", Whole.substr(0, 15 + 50), u"right", vykErrTransform, fcBodyNotBlocks, 0, true},
        {"negative size -2", Header + SizeField(-2) + Body, u"right", -2, fcNegativeSize, 0, true},
        {"negative size -10", Header + SizeField(-10) + Body, u"right", -10, fcNegativeSize, 0, true},
        {"stating fewer bytes in the last block than it holds", Header + SizeField(99) + Body, u"right", 99,
         fcWrongPassword, 99, true},
        {"five bytes", Whole.substr(0, 5), u"right", vykErrException, fcTooShort, 0, true},
        {"fourteen bytes", Whole.substr(0, 14), u"right", vykErrException, fcTooShort, 0, true},
        {"empty", "", u"right", vykErrException, fcTooShort, 0, true},
        {"not a container", "Just some text file.", u"right", vykErrMagic, fcBadMagic, 0, true},
        {"other tag", "VYK\x01\x02\x03\x04" + SizeField(1) + Body, u"right", vykErrTag, fcBadTag, 0, true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const fs::path Path = Dir.WriteFile("c.vyk", Case.Bytes);
        TStringList Lines;
        Lines.Add(u"kept");
        TFileReport Report;
        EXPECT_EQ(DecryptContainerToLines(S(Path), Case.Password, Lines, nullptr, Report), Case.Result);
        EXPECT_EQ(Report.Cause, Case.Cause);
        if (Case.Result > 0) {
            EXPECT_EQ(Report.StatedSize, Case.Result);
            EXPECT_EQ(Report.BodySize, Case.BodySize);
        }
        // The line put in beforehand shows whether Lines was touched. A header without a body
        // still replaces it, since an incomplete text is delivered even when nothing of it is
        // left.
        EXPECT_EQ(Lines.Count() == 1 && Lines[0] == u"kept", Case.LinesKept);
    }
}

// A link at the container name is followed only to an existing container; any other link is refused
// with its own cause, and nothing changes anywhere (here, or where the link leads).
TEST(ContainerSafety, ALinkAtTheContainerNameLeadsOnlyToAContainer)
{
    // The start of a container followed by plain text: magic and tag alone decide whether a link
    // may be followed, while size and body are not looked at.
    const std::string Older = std::string("VYK\x54\x59\x6F\x00", 7) + "an older container";
    struct TCase
    {
        const char* Name;
        std::function<void(const TTempDir&)> Make; // makes n.vyk
        TFileKind Kind;                            // fkRegular with Followed: the link leads to a container
        bool Followed = false;
        const char* Replaced = ""; // followed: the file that takes the new container
    };
    const TCase Cases[] = {
        {"to a container beside it",
         [&](const TTempDir& Dir) {
             Dir.WriteFile("old.vyk", Older);
             fs::create_symlink("old.vyk", Dir / "n.vyk");
         },
         fkRegular, true, "old.vyk"},
        {"to a container through a second link",
         [&](const TTempDir& Dir) {
             // Two hops, the first absolute and the second relative to the folder of mid.vyk. The
             // new container has to land in keep/old.vyk, not at either of the links.
             fs::create_directory(Dir / "keep");
             Dir.WriteFile("keep/old.vyk", Older);
             fs::create_symlink("keep/old.vyk", Dir / "mid.vyk");
             fs::create_symlink(Dir / "mid.vyk", Dir / "n.vyk");
         },
         fkRegular, true, "keep/old.vyk"},
        {"to another file",
         [](const TTempDir& Dir) {
             fs::create_directory(Dir / "victim");
             Dir.WriteFile("victim/important.doc", "not a container at all");
             fs::create_symlink("victim/important.doc", Dir / "n.vyk");
         },
         fkRegular},
        {"to a file with the magic but not the tag",
         [](const TTempDir& Dir) {
             // Six bytes, one short of the seven that mark a container, so a file that ends within
             // the tag is not taken for one.
             Dir.WriteFile("other", "VYK\x54\x59\x6F");
             fs::create_symlink("other", Dir / "n.vyk");
         },
         fkRegular},
        {"to an empty file",
         [](const TTempDir& Dir) {
             Dir.WriteFile("empty", "");
             fs::create_symlink("empty", Dir / "n.vyk");
         },
         fkRegular},
        {"that leads nowhere", [](const TTempDir& Dir) { fs::create_symlink("gone/x.vyk", Dir / "n.vyk"); }, fkMissing},
        {"to a name not there yet", [](const TTempDir& Dir) { fs::create_symlink("later.vyk", Dir / "n.vyk"); },
         fkMissing},
        {"to a folder",
         [](const TTempDir& Dir) {
             fs::create_directory(Dir / "sub");
             fs::create_symlink(Dir / "sub", Dir / "n.vyk");
         },
         fkFolder},
        {"to /dev/null", [](const TTempDir& Dir) { fs::create_symlink("/dev/null", Dir / "n.vyk"); }, fkDevice},
        {"to a FIFO",
         [](const TTempDir& Dir) {
             MakeFifo(Dir / "fifo");
             fs::create_symlink("fifo", Dir / "n.vyk");
         },
         fkFifo},
        {"in a loop", [](const TTempDir& Dir) { fs::create_symlink("n.vyk", Dir / "n.vyk"); }, fkUnknown},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TTempDir Dir;
        const fs::path Text = Dir.WriteFile("n.txt", "the text");
        Case.Make(Dir);
        const auto Before = FolderSnapshot(Dir.Path());
        TFileReport Report;
        const int64_t Result = EncryptFileToContainer(S(Text), S(Dir / "n.vyk"), u"pw", nullptr, Report);
        if (Case.Followed) {
            EXPECT_EQ(Result, 8);
            EXPECT_EQ(Report.Cause, fcNone);
            // The link has to remain: renaming the finished container onto n.vyk would replace the
            // link and leave the old container behind it unchanged. The old file had 25 bytes, so
            // 31 shows that it was replaced.
            EXPECT_TRUE(fs::is_symlink(Dir / "n.vyk"));
            EXPECT_EQ(fs::file_size(Dir / Case.Replaced), 31u);
            continue;
        }
        EXPECT_EQ(Result, vykErrException);
        EXPECT_EQ(Report.Cause, fcTargetLink);
        EXPECT_EQ(Report.Role, frTarget);
        EXPECT_EQ(Report.FoundKind, Case.Kind);
        EXPECT_EQ(FolderSnapshot(Dir.Path()), Before);
        if (fs::exists(Dir / "victim")) {
            EXPECT_EQ(ReadFileBytes(Dir / "victim/important.doc"), "not a container at all");
        }
    }
}

// Claim returns true for the first use of a container and false for any further name of it.
// Neither the container nor an earlier version of it has to exist: a.vyk is never created, yet its
// second spelling is recognised.
TEST(ContainerSafety, OneBatchNeverWritesOneContainerTwice)
{
    TTempDir Dir;
    fs::create_directory(Dir / "sub");
    Dir.WriteFile("sub/b.vyk", "earlier");
    fs::create_hard_link(Dir / "sub/b.vyk", Dir / "sub/hard.vyk");
    TBatchTargets Batch;
    EXPECT_TRUE(Batch.Claim(S(Dir / "sub/a.vyk")));
    EXPECT_FALSE(Batch.Claim(S(Dir / "sub/a.vyk")));
    EXPECT_FALSE(Batch.Claim(S(Dir / "sub/../sub/./a.vyk")));
    EXPECT_TRUE(Batch.Claim(S(Dir / "sub/b.vyk")));
    // Only the file behind the two names gives this away, since the paths have nothing in common
    // beyond the folder.
    EXPECT_FALSE(Batch.Claim(S(Dir / "sub/hard.vyk")));
    // Upper and lower case are different files here, and so are equal names in different folders.
    EXPECT_TRUE(Batch.Claim(S(Dir / "sub/A.vyk")));
    EXPECT_TRUE(Batch.Claim(S(Dir / "a.vyk")));
}

// A second name of a container is caught also when the first one was replaced in between, as a run
// replaces it: what a name leads to counts, not the file that happens to be there.
TEST(ContainerSafety, ALinkToAContainerOfTheRunIsCaughtAfterItWasReplaced)
{
    TTempDir Dir;
    Dir.WriteFile("x.vyk", "earlier");
    fs::create_symlink("x.vyk", Dir / "y.vyk");
    fs::create_directory(Dir / "far");
    fs::create_symlink(Dir / "y.vyk", Dir / "far/z.vyk");
    TBatchTargets Batch;
    ASSERT_TRUE(Batch.Claim(S(Dir / "x.vyk")));
    Dir.WriteFile("new.tmp", "replaced by the run");
    // The rename puts a new file under the claimed name, so a batch that remembered only the
    // identity of the old file would take y.vyk and far/z.vyk for new containers.
    fs::rename(Dir / "new.tmp", Dir / "x.vyk");
    EXPECT_FALSE(Batch.Claim(S(Dir / "y.vyk")));
    EXPECT_FALSE(Batch.Claim(S(Dir / "far/z.vyk")));
}

// The same text named twice is told apart from two texts that would share a container, also after the
// first entry deleted it.
TEST(ContainerSafety, TheSameTextNamedTwiceIsToldAsSuch)
{
    TTempDir Dir;
    const fs::path Text = Dir.WriteFile("a.txt", "once");
    Dir.WriteFile("a.md", "other");
    TBatchTargets Batch;
    const TBatchClaim First = Batch.Claim(S(Text), S(Dir / "a.vyk"));
    EXPECT_EQ(First.Result, crClaimed);
    fs::remove(Text);
    // The text is gone by now and both paths are spelled differently, so the match has to come
    // from the resolved names. Earlier points to the same entry as the first claim did.
    const TBatchClaim Again = Batch.Claim(S(Dir.Path() / "." / "a.txt"), S(Dir.Path() / "." / "a.vyk"));
    EXPECT_EQ(Again.Result, crSameText);
    EXPECT_EQ(Again.Earlier, First.Earlier);
    EXPECT_EQ(Batch.Claim(S(Dir / "a.md"), S(Dir / "a.vyk")).Result, crCollision);
    // b.txt was never created; a claim does not ask whether the text exists.
    EXPECT_EQ(Batch.Claim(S(Dir / "b.txt"), S(Dir / "b.vyk")).Result, crClaimed);
}

// A name whose container name fits the file system's 255 bytes works, and no temporary file stays.
TEST(ContainerSafety, NamesUpToTheLimitWork)
{
    TTempDir Dir;
    // With ".vyk" the names are 241 and 255 bytes long. At 255 there is no room to append
    // anything, so a temporary named after the target plus a suffix would fail.
    for (const size_t Length : {size_t(237), size_t(251)}) {
        SCOPED_TRACE(Length);
        const std::string Stem(Length, 'n');
        const fs::path Text = Dir.WriteFile(Stem + ".txt", "long name");
        const fs::path Target = Dir / (Stem + ".vyk");
        EXPECT_EQ(EncryptFileToContainer(S(Text), S(Target), u"pw", nullptr), 9);
        EXPECT_EQ(EncryptFileToContainer(S(Text), S(Target), u"pw", nullptr), 9); // replacing it
        EXPECT_EQ(fs::file_size(Target), 31u);
        // The text and its container; a temporary left behind would make it three.
        EXPECT_EQ(std::distance(fs::directory_iterator(Dir.Path()), fs::directory_iterator()), 2);
        fs::remove(Text);
        fs::remove(Target);
    }
    TFileReport Report;
    // The text's own name is exactly 255 bytes and can be created, while the container's would be
    // 256, so the failure can only come from the target.
    const fs::path Text = Dir.WriteFile(std::string(250, 'n') + ".text", "long name");
    EXPECT_EQ(EncryptFileToContainer(S(Text), S(Dir / (std::string(252, 'n') + ".vyk")), u"pw", nullptr, Report),
              vykErrException);
    EXPECT_EQ(Report.Cause, fcNameTooLong);
}
