// Hostile and unlucky conditions, each tried through the real program as a user would meet them; every
// row compares the folder's files before and after, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "CliProcess.h"
#include "FolderContents.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

// Gives Size as eight bytes, lowest first, the form in which the tests below overwrite the size in
// a container's header. The cast to unsigned comes before the shift, so a negative size keeps its
// two's complement bits. SizeField(200) is C8 followed by seven zero bytes, and SizeField(-10) is
// F6 followed by seven FF bytes.
std::string SizeField(int64_t Size)
{
    std::string Field(8, '\0');
    for (int I = 0; I < 8; ++I)
        Field[I] = static_cast<char>(static_cast<uint64_t>(Size) >> (8 * I));
    return Field;
}

// One row of a table that Check works through. The rows are filled in by position, so a field
// moved or inserted here shifts the values in the tables below.
struct TCase
{
    const char* Name;
    // Makes the files and gives the arguments after the command's options.
    std::function<std::vector<std::string>(const TTempDir&)> Prepare;
    // Check compares this with "decrypt" to decide which rules hold for standard output and for
    // notes on standard error.
    const char* Command;
    // Adds --delete. A row that sets it and lists nothing in Changed also states that the text
    // file survived.
    bool Delete;
    int ExitStatus;
    std::string Reason; // in the error output; empty when none is expected
    // Names whose entries change: "" when they must be gone, otherwise the text that the container
    // of that name must hold.
    std::map<std::string, std::string> Changed;
};

// Container makes containers and Decrypted reads them back, both with the password that Run sends
// by default. A different default in one of them would break the comparison in Check.
class CliSafety : public testing::Test
{
protected:
    // The default input is the line that --password-stdin reads. A test that needs another
    // password, or a text on standard input, passes its own Input.
    TCliRun Run(const std::vector<std::string>& Args, const std::string& Input = "pw\n")
    {
        return RunCli(Args, Input, Scratch.Path());
    }

    std::string Decrypted(const fs::path& Container)
    {
        const TCliRun Result = Run({"decrypt", "--password-stdin", Container.string()});
        EXPECT_EQ(Result.ExitStatus, 0) << Result.Err;
        return Result.Out;
    }

    // Returns the bytes of a real container, so that a case can store them under another name or
    // damage them first. Text and container are made inside Dir and removed again, which leaves
    // the folder as it was. Dir must not hold a made.tmp or made.vyk of its own, since both names
    // are written and then deleted.
    std::string Container(const TTempDir& Dir, const std::string& Text)
    {
        const fs::path Plain = Dir.WriteFile("made.tmp", Text);
        EXPECT_EQ(Run({"encrypt", "--password-stdin", Plain.string()}).ExitStatus, 0);
        std::string Bytes = ReadFileBytes(Dir / "made.vyk");
        fs::remove(Plain);
        fs::remove(Dir / "made.vyk");
        return Bytes;
    }

    // Gives each row a fresh folder and records failures with EXPECT, so that one bad row does not
    // hide the next. The order matters: Prepare builds the files, the first snapshot is taken, the
    // program runs once, and the second snapshot follows before anything else touches the folder.
    void Check(const std::vector<TCase>& Cases)
    {
        for (const TCase& Case : Cases) {
            SCOPED_TRACE(Case.Name);
            TTempDir Dir;
            std::vector<std::string> Args{Case.Command, "--password-stdin"};
            if (Case.Delete)
                Args.push_back("--delete");
            // Prepare is called once, as the loop starts, and so before the snapshot. Whatever it
            // makes, containers included, counts as the state before the run.
            for (const std::string& File : Case.Prepare(Dir))
                Args.push_back(File);
            // Not const, because the names expected to change are taken out of both snapshots
            // further down.
            auto Before = FolderSnapshot(Dir.Path());
            const TCliRun Result = Run(Args);
            EXPECT_EQ(Result.ExitStatus, Case.ExitStatus) << Result.Err;
            // Without a Reason an encryption has to be silent, while a decryption may still write
            // the notes that OnlyOriginalFormatNotes accepts.
            if (Case.Reason.empty()) {
                if (std::string(Case.Command) == "decrypt")
                    EXPECT_TRUE(OnlyOriginalFormatNotes(Result.Err)) << Result.Err;
                else
                    EXPECT_EQ(Result.Err, "");
            } else {
                EXPECT_NE(Result.Err.find(Case.Reason), std::string::npos) << Result.Err;
            }
            if (Case.ExitStatus != 0 && std::string(Case.Command) == "decrypt") {
                EXPECT_EQ(Result.Out, "") << "no text of a failed decryption is shown";
            }

            auto After = FolderSnapshot(Dir.Path());
            // Each name that should change is checked and then dropped from both snapshots, so the
            // last comparison covers everything else. A name not listed, such as a leftover
            // temporary file, is then in After alone and fails the row. With a.txt and a.vyk
            // listed, for example, a.md stays in both maps and must have kept its bytes.
            for (const auto& [Name, Text] : Case.Changed) {
                // The empty string is taken as "gone", so a row cannot ask for a container that
                // holds an empty text.
                if (Text.empty()) {
                    EXPECT_EQ(After.count(Name), 0u) << Name << " should be gone";
                } else {
                    EXPECT_EQ(After.count(Name), 1u) << Name << " should be there";
                    EXPECT_EQ(Decrypted(Dir / Name), Text) << Name;
                }
                Before.erase(Name);
                After.erase(Name);
            }
            EXPECT_EQ(After, Before);
        }
    }

    // Kept apart from the folder under test, so that anything RunCli may put here cannot turn up
    // in a snapshot.
    TTempDir Scratch;
};

TEST_F(CliSafety, NoTextOrContainerIsLost)
{
    Check({
        {"an empty text keeps the earlier container",
         [&](const TTempDir& Dir) {
             // With --delete given and nothing listed as changed, both this container and the
             // empty e.txt have to survive.
             Dir.WriteFile("e.vyk", Container(Dir, "precious\n"));
             return std::vector<std::string>{Dir.WriteFile("e.txt", "").string()};
         },
         "encrypt",
         true,
         1,
         "empty file",
         {}},
        {"a file under /proc keeps the earlier container",
         [&](const TTempDir& Dir) {
             Dir.WriteFile("stat.vyk", Container(Dir, "precious\n"));
             // Files under /proc report a size of 0 although reading them gives text, so the
             // expected message is the one for an empty file.
             fs::create_symlink("/proc/self/stat", Dir / "stat.txt");
             return std::vector<std::string>{(Dir / "stat.txt").string()};
         },
         "encrypt",
         true,
         1,
         "empty file",
         {}},
        {"a.txt and a.md share a container",
         [](const TTempDir& Dir) {
             // Both names lead to a.vyk. The first text is encrypted and deleted, so writing the
             // second there would destroy the only copy of the first. The second is refused and
             // a.md stays.
             return std::vector<std::string>{Dir.WriteFile("a.txt", "first\n").string(),
                                             Dir.WriteFile("a.md", "second\n").string()};
         },
         "encrypt",
         true,
         1,
         "another file of this run already writes",
         {{"a.txt", ""}, {"a.vyk", "first\n"}}},
        {"a.txt and a.TXT share a container",
         [](const TTempDir& Dir) {
             // These are two files only where the file system tells capitals from small letters.
             return std::vector<std::string>{Dir.WriteFile("a.txt", "first\n").string(),
                                             Dir.WriteFile("a.TXT", "second\n").string()};
         },
         "encrypt",
         true,
         1,
         "another file of this run already writes",
         {{"a.txt", ""}, {"a.vyk", "first\n"}}},
        {"the same text named twice",
         [](const TTempDir& Dir) {
             const fs::path Text = Dir.WriteFile("a.txt", "once\n");
             // The "." stays in the joined path, so the two arguments differ as strings and
             // comparing the names alone would miss that they are one file. The second must be
             // reported as the same file even though --delete has removed a.txt.
             return std::vector<std::string>{Text.string(), (Dir.Path() / "." / "a.txt").string()};
         },
         "encrypt",
         true,
         1,
         "/./a.txt: the same file as ",
         {{"a.txt", ""}, {"a.vyk", "once\n"}}},
        {"the same text named twice without --delete",
         [](const TTempDir& Dir) {
             const fs::path Text = Dir.WriteFile("a.txt", "once\n");
             // Here a.txt is still present when its second name comes up. The status is 1 all the
             // same, and the message tells which container already holds the text.
             return std::vector<std::string>{Text.string(), (Dir.Path() / "." / "a.txt").string()};
         },
         "encrypt",
         false,
         1,
         "named earlier in this run: it was encrypted into ",
         {{"a.vyk", "once\n"}}},
        {"x.vyk and y.vyk, a link to it, are one container",
         [&](const TTempDir& Dir) {
             Dir.WriteFile("x.vyk", Container(Dir, "the earlier x\n"));
             // Through this link y.txt would be written into x.vyk, which by then holds the only
             // copy of the deleted x.txt. So y.txt and the link stay as they are.
             fs::create_symlink("x.vyk", Dir / "y.vyk");
             return std::vector<std::string>{Dir.WriteFile("x.txt", "x\n").string(),
                                             Dir.WriteFile("y.txt", "y\n").string()};
         },
         "encrypt",
         true,
         1,
         "another file of this run already writes",
         {{"x.txt", ""}, {"x.vyk", "x\n"}}},
        {"a container name that links to another file",
         [](const TTempDir& Dir) {
             Dir.WriteFile("important.doc", "the user's document\n");
             // Writing through the link would overwrite a document that has nothing to do with the
             // run.
             fs::create_symlink("important.doc", Dir / "b.vyk");
             return std::vector<std::string>{Dir.WriteFile("b.txt", "b\n").string()};
         },
         "encrypt",
         true,
         1,
         "b.vyk is a symbolic link to a file that is not a container; nothing was written there, and the text "
         "file is kept",
         {}},
        {"a container name that leads nowhere",
         [](const TTempDir& Dir) {
             // The folder "elsewhere" is never made, so the link has no target that could be
             // replaced.
             fs::create_symlink("elsewhere/b.vyk", Dir / "b.vyk");
             return std::vector<std::string>{Dir.WriteFile("b.txt", "b\n").string()};
         },
         "encrypt",
         true,
         1,
         "b.vyk is a symbolic link that leads nowhere",
         {}},
        {"a container name that links to a container",
         [&](const TTempDir& Dir) {
             fs::create_directory(Dir / "vault");
             Dir.WriteFile("vault/b.vyk", Container(Dir, "the earlier b\n"));
             // The target is relative to the link's own folder. Unlike the link to a document,
             // this one leads to a container and is accepted: the status is 0 and the text is
             // deleted.
             fs::create_symlink("vault/b.vyk", Dir / "b.vyk");
             return std::vector<std::string>{Dir.WriteFile("b.txt", "b\n").string()};
         },
         "encrypt",
         true,
         0,
         "",
         {{"b.txt", ""}}},
        {"a text behind a link is encrypted, the link not deleted",
         [](const TTempDir& Dir) {
             Dir.WriteFile("real.txt", "where the text is\n");
             // Deleting link.txt would remove just the link and leave the text readable in
             // real.txt. So both stay, and the status is 1 although the container is written
             // beside the link.
             fs::create_symlink("real.txt", Dir / "link.txt");
             return std::vector<std::string>{(Dir / "link.txt").string()};
         },
         "encrypt",
         true,
         1,
         "symbolic link",
         {{"link.vyk", "where the text is\n"}}},
        {"a text with another hard link is encrypted, not deleted",
         [](const TTempDir& Dir) {
             const fs::path Text = Dir.WriteFile("a.txt", "also elsewhere\n");
             // Removing a.txt would leave the same text readable under the other name, so the
             // deletion is refused and reported with status 1.
             fs::create_hard_link(Text, Dir / "other-name.txt");
             return std::vector<std::string>{Text.string()};
         },
         "encrypt",
         true,
         1,
         "a.txt: container written, but the text file has other hard links",
         {{"a.vyk", "also elsewhere\n"}}},
        {"a text whose container name is 255 bytes long",
         [](const TTempDir& Dir) {
             // 251 letters and the 4 bytes of ".txt" or ".vyk" make 255, the longest name that
             // common Linux file systems allow. A temporary name made by adding to the container's
             // name would be too long and fail the row.
             return std::vector<std::string>{Dir.WriteFile(std::string(251, 'n') + ".txt", "long\n").string()};
         },
         "encrypt",
         true,
         0,
         "",
         {{std::string(251, 'n') + ".txt", ""}, {std::string(251, 'n') + ".vyk", "long\n"}}},
    });
}

TEST_F(CliSafety, SpecialFilesAreRefusedAtOnce)
{
    // Opening a FIFO normally waits until its other end is opened too, and nobody does that here.
    // A program that opened it that way before looking at its type would hang the test.
    const auto Fifo = [](const fs::path& Path) { EXPECT_EQ(::mkfifo(Path.c_str(), 0600), 0); };
    Check({
        {"a FIFO as the text",
         [&](const TTempDir& Dir) {
             Fifo(Dir / "f.txt");
             return std::vector<std::string>{(Dir / "f.txt").string()};
         },
         "encrypt",
         true,
         1,
         "is a FIFO, not a regular file",
         {}},
        {"a text that links to /dev/zero",
         [](const TTempDir& Dir) {
             // /dev/zero never comes to an end, so a program that read it as a text would not
             // finish.
             fs::create_symlink("/dev/zero", Dir / "z.txt");
             return std::vector<std::string>{(Dir / "z.txt").string()};
         },
         "encrypt",
         true,
         1,
         "is a device, not a regular file",
         {}},
        {"a folder as the text",
         [](const TTempDir& Dir) {
             fs::create_directory(Dir / "d.txt");
             return std::vector<std::string>{(Dir / "d.txt").string()};
         },
         "encrypt",
         false,
         1,
         "is a folder, not a regular file",
         {}},
        {"a container name that links to /dev/null",
         [](const TTempDir& Dir) {
             fs::create_symlink("/dev/null", Dir / "n.vyk");
             return std::vector<std::string>{Dir.WriteFile("n.txt", "text\n").string()};
         },
         "encrypt",
         true,
         1,
         "n.vyk is a symbolic link to a device",
         {}},
        {"a FIFO as the container name",
         [&](const TTempDir& Dir) {
             // The same wait threatens on the writing side, where no reader ever comes. The text
             // has to survive although --delete is given.
             Fifo(Dir / "n.vyk");
             return std::vector<std::string>{Dir.WriteFile("n.txt", "text\n").string()};
         },
         "encrypt",
         true,
         1,
         "n.vyk is a FIFO, not a regular file",
         {}},
        {"a FIFO as the container to read",
         [&](const TTempDir& Dir) {
             Fifo(Dir / "c.vyk");
             return std::vector<std::string>{(Dir / "c.vyk").string()};
         },
         "decrypt",
         false,
         1,
         "is a FIFO, not a regular file",
         {}},
        {"a container that links to /dev/zero",
         [](const TTempDir& Dir) {
             fs::create_symlink("/dev/zero", Dir / "z.vyk");
             return std::vector<std::string>{(Dir / "z.vyk").string()};
         },
         "decrypt",
         false,
         1,
         "is a device, not a regular file",
         {}},
        {"a text whose links go round in a circle",
         [](const TTempDir& Dir) {
             // Each link names the other, so following them never reaches a file and the system
             // gives up with an error. The message has to name the circle as the cause.
             fs::create_symlink("b.txt", Dir / "a.txt");
             fs::create_symlink("a.txt", Dir / "b.txt");
             return std::vector<std::string>{(Dir / "a.txt").string()};
         },
         "encrypt",
         true,
         1,
         "a.txt: symbolic links that lead round in a circle",
         {}},
        {"a container whose link leads to itself",
         [](const TTempDir& Dir) {
             fs::create_symlink("l.vyk", Dir / "l.vyk");
             return std::vector<std::string>{(Dir / "l.vyk").string()};
         },
         "decrypt",
         false,
         1,
         "l.vyk: symbolic links that lead round in a circle",
         {}},
    });
    // Checked after all rows, because a run as root could replace the device with a regular file
    // if it followed the n.vyk link and put a container in its place.
    struct stat Info
    {
    };
    ASSERT_EQ(::stat("/dev/null", &Info), 0);
    EXPECT_TRUE(S_ISCHR(Info.st_mode)) << "/dev/null is still the device";
}

TEST_F(CliSafety, DamagedContainersAreNamedAndShowNothing)
{
    // A folder of its own, so the container used as raw material never appears in the folders that
    // Check compares.
    TTempDir Maker;
    // The text is 100 bytes long and its encrypted body 112, that is seven blocks of 16 with the
    // fill. With the 15 bytes ahead of the body the container has 127 bytes.
    const std::string Whole = Container(Maker, std::string(99, 'x') + "\n");
    // The 7 bytes before the size. The size takes the next 8, so the body starts at offset 15.
    const std::string Header = Whole.substr(0, 7);
    // Returns a Prepare function that writes the given bytes as c.vyk. The inner lambda holds a
    // copy, because Bytes is often a temporary that is gone before Check calls it.
    const auto Write = [](const std::string& Bytes) {
        return
            [Bytes](const TTempDir& Dir) { return std::vector<std::string>{Dir.WriteFile("c.vyk", Bytes).string()}; };
    };
    // The undamaged row comes first and shows that the damage causes the later failures. Cutting
    // at 15 + 48 leaves three whole blocks, so the length alone betrays the loss: 48 of 100 bytes.
    // Fourteen bytes are one short of the part ahead of the body.
    Check({
        {"whole", Write(Whole), "decrypt", false, 0, "", {}},
        {"cut on a block boundary",
         Write(Whole.substr(0, 15 + 48)),
         "decrypt",
         false,
         1,
         "damaged container (body holds 48 of 100 bytes)",
         {}},
        {"stating more than the body holds",
         Write(Header + SizeField(200) + Whole.substr(15)),
         "decrypt",
         false,
         1,
         "damaged container (body holds 112 of 200 bytes)",
         {}},
        {"negative size",
         Write(Header + SizeField(-10) + Whole.substr(15)),
         "decrypt",
         false,
         1,
         "damaged header (negative size)",
         {}},
        {"fourteen bytes", Write(Whole.substr(0, 14)), "decrypt", false, 1, "too short to be a container", {}},
        {"empty file", Write(""), "decrypt", false, 1, "too short to be a container", {}},
    });
    TTempDir Dir;
    const fs::path Path = Dir.WriteFile("c.vyk", Whole);
    // Run directly, because Check always sends the default password.
    const TCliRun Wrong = Run({"decrypt", "--password-stdin", Path.string()}, "not the password\n");
    EXPECT_EQ(Wrong.ExitStatus, 1);
    EXPECT_NE(Wrong.Err.find("wrong password"), std::string::npos) << Wrong.Err;
    EXPECT_EQ(Wrong.Out, "");
}

// Text appended while a large file is encrypted is neither lost nor deleted with --delete.
TEST_F(CliSafety, ATextThatGrowsWhileEncryptedIsKept)
{
    TTempDir Dir;
    const fs::path Plain = Dir / "grows.txt";
    {
        std::ofstream Create(Plain, std::ios::binary);
    }
    // The file takes up almost no disk space but is long enough that encryption is still under way
    // when the test changes it.
    fs::resize_file(Plain, uint64_t{256} << 20); // sparse
    TCliOnTerminal Terminal({"encrypt", "--delete", "--password-stdin", Plain.string()});
    Terminal.Type("pw\n");
    // The first percent shows that reading has begun and the end is still far off. An append
    // before that point could simply be encrypted as part of the text.
    ASSERT_TRUE(Terminal.WaitFor(": 1%")) << Terminal.Shown();
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the test goes on.
    std::ofstream(Plain, std::ios::app) << "appended\n";
    EXPECT_EQ(Terminal.Finish(), 1);
    EXPECT_NE(Terminal.Shown().find("container written, but the text file changed"), std::string::npos)
        << Terminal.Shown();
    // The 9 added bytes are still there, so the file is kept whole and not cut back to the size
    // first seen: 268435456 + 9.
    EXPECT_EQ(fs::file_size(Plain), (uint64_t{256} << 20) + 9);
    EXPECT_TRUE(fs::exists(Dir / "grows.vyk"));
}

// A text cut short while it is encrypted gives no container, and the words say so; the earlier
// container stays byte for byte and the text is not deleted.
TEST_F(CliSafety, ATextThatShrinksWhileEncryptedGivesNoContainer)
{
    TTempDir Dir;
    const fs::path Plain = Dir / "shrinks.txt";
    {
        std::ofstream Create(Plain, std::ios::binary);
    }
    fs::resize_file(Plain, uint64_t{256} << 20); // sparse
    // Not a real container; it only has to come through with its bytes unchanged.
    Dir.WriteFile("shrinks.vyk", "the earlier container");
    TCliOnTerminal Terminal({"encrypt", "--delete", "--password-stdin", Plain.string()});
    Terminal.Type("pw\n");
    ASSERT_TRUE(Terminal.WaitFor(": 1%")) << Terminal.Shown();
    // Far below the point already read, so the program meets the end of the file much sooner than
    // its first size promised.
    fs::resize_file(Plain, 10);
    EXPECT_EQ(Terminal.Finish(), 1);
    EXPECT_NE(Terminal.Shown().find("became shorter while it was read: no container was written"), std::string::npos)
        << Terminal.Shown();
    // The expected message says "no container was written", which does not contain this phrase, so
    // the two checks do not conflict.
    EXPECT_EQ(Terminal.Shown().find("container written"), std::string::npos) << Terminal.Shown();
    EXPECT_EQ(fs::file_size(Plain), 10u);
    EXPECT_EQ(ReadFileBytes(Dir / "shrinks.vyk"), "the earlier container");
    // Just the text and the earlier container: no half-written file may stay behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir.Path()), fs::directory_iterator()), 2);
}

// A small file system of its own, where the program is allowed to mount one (as root); unmounted at the end.
class TSmallFileSystem
{
public:
    explicit TSmallFileSystem(const fs::path& Where) : FWhere(Where)
    {
        // Mounting fails without the needed rights. The object then only remembers that, and the
        // tests skip themselves.
        FMounted = ::mount("tmpfs", Where.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~TSmallFileSystem()
    {
        // MNT_DETACH takes the file system out of the tree even while something still uses it. The
        // tests declare this object after their TTempDir, so it is destroyed first and the folder
        // is free again when its own turn comes.
        if (FMounted)
            ::umount2(FWhere.c_str(), MNT_DETACH);
    }
    // A copy would unmount the same place a second time.
    TSmallFileSystem(const TSmallFileSystem&) = delete;
    TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;
    bool Mounted() const { return FMounted; }

private:
    fs::path FWhere;
    bool FMounted = false;
};

TEST_F(CliSafety, AFullDiskKeepsTheTextAndTheEarlierContainer)
{
    TTempDir Dir;
    TSmallFileSystem Small(Dir.Path());
    if (!Small.Mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    std::string Text;
    // Stops at the first line that reaches 40000 bytes. With pages of 4 KiB the text takes 10 of
    // the 16 in 64k and the small container one more. The 5 left hold 20480 bytes, too few for a
    // new container.
    for (int Line = 0; Text.size() < 40000; ++Line)
        Text += "line " + std::to_string(Line) + " of a text that fills most of the disk\n";
    const fs::path Plain = Dir.WriteFile("big.txt", Text);
    Dir.WriteFile("big.vyk", "the earlier container");
    const auto Before = FolderSnapshot(Dir.Path());
    const TCliRun Result = Run({"encrypt", "--password-stdin", "--delete", Plain.string()});
    EXPECT_EQ(Result.ExitStatus, 1);
    EXPECT_NE(Result.Err.find("disk full"), std::string::npos) << Result.Err;
    // Equal snapshots mean that the text is kept despite --delete, the earlier container is
    // unchanged and no partial file remains.
    EXPECT_EQ(FolderSnapshot(Dir.Path()), Before);
}

// A note written from standard input onto a full disk: the earlier container of that name stays whole.
TEST_F(CliSafety, AFullDiskKeepsTheEarlierContainerOfANoteFromStandardInput)
{
    TTempDir Dir;
    TSmallFileSystem Small(Dir.Path());
    if (!Small.Mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    // Standard input carries the note here, so the password has to come from a file. It lies
    // outside the small disk and takes no room there.
    const fs::path Passwords = Scratch.WriteFile("passwords", "pw\n");
    const fs::path Plain = Dir.WriteFile("note.txt", std::string(30000, 'n'));
    // With --delete only the container stays. In pages of 4 KiB it takes 8 of 16, which leaves
    // 32768 bytes, too few for the 40000 of the next note.
    ASSERT_EQ(Run({"encrypt", "--password-stdin", "--delete", Plain.string()}).ExitStatus, 0);
    const std::string Earlier = ReadFileBytes(Dir / "note.vyk");
    const TCliRun Result =
        Run({"encrypt", "--password-file", Passwords.string(), "--output", (Dir / "note.vyk").string(), "-"},
            std::string(40000, 'm'));
    EXPECT_EQ(Result.ExitStatus, 1);
    EXPECT_NE(Result.Err.find("disk full"), std::string::npos) << Result.Err;
    EXPECT_EQ(ReadFileBytes(Dir / "note.vyk"), Earlier);
    // The failed run has to remove whatever it had begun to write.
    EXPECT_EQ(FolderNames(Dir.Path()), std::vector<std::string>{"note.vyk"});
}

} // namespace
