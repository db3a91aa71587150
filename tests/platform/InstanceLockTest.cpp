/*
 * Checks with real processes that an instance lock has one holder at a time, and that only a
 * private folder is accepted for it. The lock tests point XDG_RUNTIME_DIR at a fresh folder, then
 * fork children that try the same lock name and report the outcome through their exit code. The
 * last test calls UserRuntimeFolder directly with folders of differing modes and compares the
 * answer with the fallback under /tmp.
 */
#include "platform/instance/InstanceLock.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ScopedEnv.h"
#include "TempDir.h"

namespace {

const std::string LockName = "Kelbraxo";

// A private runtime folder for the test, as a login session would provide it.
struct TRuntimeFixture : testing::Test
{
    TTempDir Dir;
    std::filesystem::path Runtime = Dir / "runtime";
    // Filled in SetUp, once the folder exists. As the last member it is destroyed first, before
    // Dir.
    std::optional<TScopedEnv> RuntimeEnv;

    void SetUp() override
    {
        std::filesystem::create_directory(Runtime);
        // The mode is set explicitly because create_directory leaves it to the umask: 022 would
        // give 0755, which is open to others.
        chmod(Runtime.c_str(), 0700);
        RuntimeEnv.emplace("XDG_RUNTIME_DIR", Runtime.string());
    }
};

enum class TChildSees { csFirst, csAlreadyExists, csNoLock };

// What a separate process sees when it asks for the lock now.
TChildSees AskInChild()
{
    const pid_t Child = fork();
    if (Child == 0) {
        const TInstanceLock Lock(LockName);
        // _exit skips destructors and the test runner's exit handlers, so the child's lock goes
        // only with the process itself.
        _exit(Lock.Held() ? 0 : Lock.AlreadyExists() ? 1 : 2);
    }
    int Status = 0;
    waitpid(Child, &Status, 0);
    // A child ended by a signal has no exit code; it becomes -1 and falls to csNoLock, like code
    // 2.
    switch (WIFEXITED(Status) ? WEXITSTATUS(Status) : -1) {
    case 0:
        return TChildSees::csFirst;
    case 1:
        return TChildSees::csAlreadyExists;
    default:
        return TChildSees::csNoLock;
    }
}

TEST_F(TRuntimeFixture, SecondProcessSeesTheLockUntilTheFirstLetsGo)
{
    EXPECT_EQ(AskInChild(), TChildSees::csFirst) << "nobody holds it yet";
    {
        const TInstanceLock Lock(LockName);
        ASSERT_TRUE(Lock.Held());
        EXPECT_FALSE(Lock.AlreadyExists());
        EXPECT_TRUE(std::filesystem::exists(Runtime / "Kelbraxo.lock"));
        EXPECT_EQ(AskInChild(), TChildSees::csAlreadyExists);
    }
    EXPECT_EQ(AskInChild(), TChildSees::csFirst);
}

TEST_F(TRuntimeFixture, KilledHolderLeavesNoStaleLock)
{
    int Ready[2];
    ASSERT_EQ(pipe(Ready), 0);
    const pid_t Holder = fork();
    if (Holder == 0) {
        const TInstanceLock Lock(LockName);
        const char Byte = Lock.Held() ? 'y' : 'n';
        (void)!write(Ready[1], &Byte, 1);
        // Keeps the child alive with the lock in hand until the parent kills it.
        pause();
        _exit(0);
    }
    char Byte = 0;
    // Blocks until the holder has tried for the lock, so the question below cannot come too early.
    ASSERT_EQ(read(Ready[0], &Byte, 1), 1);
    close(Ready[0]);
    close(Ready[1]);
    ASSERT_EQ(Byte, 'y');
    EXPECT_EQ(AskInChild(), TChildSees::csAlreadyExists);

    kill(Holder, SIGKILL);
    // Waits until the holder is really gone; right after kill it might still have the lock.
    waitpid(Holder, nullptr, 0);
    EXPECT_EQ(AskInChild(), TChildSees::csFirst);
}

TEST_F(TRuntimeFixture, ProgramsStartedByTheHolderDoNotInheritTheLock)
{
    auto Lock = std::make_unique<TInstanceLock>(LockName);
    ASSERT_TRUE(Lock->Held());
    // The pipe closes in the child when exec succeeds: from then on only inherited descriptors remain.
    int Exec[2];
    ASSERT_EQ(pipe2(Exec, O_CLOEXEC), 0);
    const pid_t Started = fork();
    if (Started == 0) {
        execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent's own write end must go first, or the read below would never reach the end of the
    // pipe and return 0.
    close(Exec[1]);
    char Byte;
    EXPECT_EQ(read(Exec[0], &Byte, 1), 0);
    close(Exec[0]);
    Lock.reset();
    // The started program is still sleeping here, so a lock descriptor that survived exec would
    // show as csAlreadyExists.
    EXPECT_EQ(AskInChild(), TChildSees::csFirst);
    kill(Started, SIGKILL);
    waitpid(Started, nullptr, 0);
}

TEST(RuntimeFolder, UsesOnlyAPrivateRuntimeFolderOfThisUser)
{
    TTempDir Dir;
    const std::filesystem::path Fallback = "/tmp/kelbraxo-" + std::to_string(getuid());
    struct TCase
    {
        const char* Name;
        const char* Folder; // inside Dir, or as given when absolute or empty
        mode_t Mode;
        bool Used;
    };
    const TCase Cases[] = {
        {"private folder", "private", 0700, true},  {"readable by the group", "group", 0750, false},
        {"open to everybody", "open", 0777, false}, {"relative path", "relative", 0700, false},
        {"missing folder", "missing", 0, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::filesystem::path Folder = Dir / Case.Folder;
        // Mode 0 marks the folder that is not to be created.
        if (Case.Mode != 0) {
            std::filesystem::create_directory(Folder);
            chmod(Folder.c_str(), Case.Mode);
        }
        if (std::string(Case.Name) == "relative path")
            Folder = Case.Folder;
        const TScopedEnv Env("XDG_RUNTIME_DIR", Folder.string());
        const auto Chosen = UserRuntimeFolder();
        ASSERT_TRUE(Chosen.has_value());
        EXPECT_EQ(*Chosen, Case.Used ? Folder : Fallback);
    }
    struct stat Info
    {
    };
    // lstat does not follow links, so a symbolic link under the fallback's name would fail the
    // directory check.
    ASSERT_EQ(lstat(Fallback.c_str(), &Info), 0);
    EXPECT_TRUE(S_ISDIR(Info.st_mode));
    EXPECT_EQ(Info.st_mode & 0777, 0700u);
    EXPECT_EQ(Info.st_uid, getuid());
}

} // namespace
