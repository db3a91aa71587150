#include <filesystem>
#include <map>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempDir.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/AtomicTemporary.h"

namespace fs = std::filesystem;

namespace {

// The id of a process that has ended.
pid_t EndedProcess()
{
    const pid_t Child = ::fork();
    if (Child == 0)
        ::_exit(0);
    ::waitpid(Child, nullptr, 0);
    return Child;
}

std::string TemporaryOf(const std::string& Target, pid_t Owner, const std::string& Unique = "1a2b3c")
{
    return "." + Target + ".kelbraxo-" + std::to_string(Owner) + "-" + Unique + ".tmp";
}

std::map<std::string, bool> Present(const fs::path& Folder, const std::map<std::string, bool>& Names)
{
    std::map<std::string, bool> Found;
    for (const auto& [Name, Expected] : Names)
        Found[Name] = fs::exists(fs::symlink_status(Folder / Name));
    return Found;
}

} // namespace

// A temporary left behind by a writer that was killed goes with the next writer into its folder; anything
// that is not plainly such a leftover of this program, of a process that is gone, stays.
TEST(AtomicFile, LeftoversOfEndedWritersAreRemovedAndNothingElse)
{
    TTempDir Dir;
    const pid_t Ended = EndedProcess();
    const pid_t Living = ::getppid();
    // Name -> whether it must still be there afterwards.
    std::map<std::string, bool> Names = {
        {TemporaryOf("a.vyk", Ended), false},
        {".vyk.kelbraxo-" + std::to_string(Ended) + "-0ff.tmp", false},
        {TemporaryOf("a.vyk", ::getpid()), true},
        {TemporaryOf("a.vyk", Living), true},
        {"." + std::string("a.vyk.") + std::to_string(Ended) + "-0-abc.tmp", true},
        {TemporaryOf("a.vyk", Ended).substr(1), true},
        {TemporaryOf("a.vyk", Ended, "xyz"), true},
        {TemporaryOf("a.vyk", Ended) + ".bak", true},
        {TemporaryOf("b.vyk", Ended, "10ced"), true}, // held locked below
        {"a.vyk", true},
    };
    for (const auto& [Name, Stays] : Names)
        Dir.WriteFile(Name, "VYK whatever");
    const fs::path Linked = Dir / TemporaryOf("link.vyk", Ended);
    fs::create_symlink("a.vyk", Linked);
    Names[Linked.filename()] = true;
    const fs::path Folder = Dir / TemporaryOf("folder.vyk", Ended);
    fs::create_directory(Folder);
    Names[Folder.filename()] = true;
    const int Held = ::open((Dir / TemporaryOf("b.vyk", Ended, "10ced")).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(Held, LOCK_EX | LOCK_NB), 0);

    {
        TAtomicFileWriter Writer(Dir / "c.vyk");
        Writer.Stream().WriteBuffer("new", 3);
        EXPECT_TRUE(Writer.Commit());
    }
    ::close(Held);
    Names["c.vyk"] = true;
    EXPECT_EQ(Present(Dir.Path(), Names), Names);
    EXPECT_EQ(ReadFileBytes(Dir / "a.vyk"), "VYK whatever");
}

// What a killed writer really leaves: its file under the temporary name, written and synced but never
// given the target's name. The earlier file is intact, and the next writer clears the leftover.
TEST(AtomicFile, AWriterKilledBeforeItsRenameLeavesNothingForLong)
{
    TTempDir Dir;
    Dir.WriteFile("a.vyk", "earlier");
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        TAtomicFileWriter Writer(Dir / "a.vyk", false);
        Writer.Stream().WriteBuffer("the new file", 12);
        (void)Writer.Stream().Sync();
        ::kill(::getpid(), SIGKILL);
    }
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFSIGNALED(Status));
    const std::string Left = TemporaryOf("a.vyk", Child, "");
    std::string Found;
    for (const auto& Entry : fs::directory_iterator(Dir.Path()))
        if (Entry.path().filename().string().starts_with(Left.substr(0, Left.size() - 4)))
            Found = Entry.path().filename();
    ASSERT_FALSE(Found.empty()) << "the killed writer left no temporary";
    EXPECT_EQ(TemporaryOwner(Found), Child);
    EXPECT_EQ(ReadFileBytes(Dir / "a.vyk"), "earlier");

    TAtomicFileWriter Next(Dir / "b.vyk");
    Next.Abort();
    EXPECT_FALSE(fs::exists(Dir / Found));
    EXPECT_EQ(ReadFileBytes(Dir / "a.vyk"), "earlier");
}

// The names a writer makes are told as its own, with its process; others are not.
TEST(AtomicFile, TemporaryNamesTellTheirProcess)
{
    const fs::path Made = TemporaryNameFor("/some/folder/notes.vyk");
    EXPECT_EQ(Made.parent_path(), "/some/folder");
    EXPECT_EQ(TemporaryOwner(Made.filename()), ::getpid());
    const fs::path Long = TemporaryNameFor("/f/" + std::string(250, 'n') + ".vyk");
    EXPECT_LE(Long.filename().native().size(), 255u);
    EXPECT_EQ(TemporaryOwner(Long.filename()), ::getpid());
    for (const char* Other : {"notes.vyk", ".notes.vyk.123-0-abc.tmp", ".kelbraxo-12-ab.tmp", ".x.kelbraxo--ab.tmp",
                              ".x.kelbraxo-12-.tmp", ".x.kelbraxo-12-ab.tmp~", ".x.kelbraxo-1234567890-ab.tmp"}) {
        SCOPED_TRACE(Other);
        EXPECT_FALSE(TemporaryOwner(Other).has_value());
    }
}

// Both ways of writing keep within the limit from the start, so that nobody outside it can open the file
// while it is written; the mode it ends with is checked too.
TEST(AtomicFile, TheFileStaysWithinItsModeLimit)
{
    const mode_t Before = ::umask(022);
    for (const bool AllowUnnamed : {true, false}) {
        SCOPED_TRACE(AllowUnnamed ? "unnamed" : "temporary name");
        TTempDir Dir;
        TAtomicFileWriter Writer(Dir / "a.vyk", AllowUnnamed, 0640);
        EXPECT_EQ(Writer.Stream().Status().Permissions, 0640u);
        Writer.Stream().WriteBuffer("new", 3);
        struct stat Info
        {
        };
        EXPECT_TRUE(Writer.Commit());
        ASSERT_EQ(::stat((Dir / "a.vyk").c_str(), &Info), 0);
        EXPECT_EQ(Info.st_mode & 07777, 0640u);
    }
    ::umask(Before);
}
