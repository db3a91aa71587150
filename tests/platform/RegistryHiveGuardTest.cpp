#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ScopedEnv.h"
#include "platform/files/FileDescriptor.h"
#include "platform/registry/Registry.h"

// What the hive file guards against: a file too large to be this program's, one the user made
// read-only, a lock that another process does not let go, and changes made by other processes.

namespace fs = std::filesystem;

namespace {

const String AppKey = u"Software\\Brelmacore\\Kelbraxo\\1.0";
const std::string Header =
    "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Brelmacore\\Kelbraxo\\1.0]\n";

size_t DamagedCopies(const TTempHive& Hive)
{
    size_t Count = 0;
    for (const auto& Entry : fs::directory_iterator(Hive.UserHiveFile().parent_path()))
        Count += Entry.path().filename().string().starts_with("registry.reg.damaged-");
    return Count;
}

// A valid hive of exactly Size bytes: the application key with one value, padded by a long string value.
std::string HiveOfSize(size_t Size)
{
    const std::string Start = Header + "\"Kept\"=dword:00000007\n\"Padding\"=\"";
    const std::string End = "\"\n";
    return Start + std::string(Size - Start.size() - End.size(), 'p') + End;
}

bool WriteOne(const String& Name, int32_t Value)
{
    TRegistry Registry(KEY_WRITE);
    if (!Registry.OpenKey(AppKey, true))
        return false;
    Registry.WriteInteger(Name, Value);
    return Registry.CloseKey();
}

std::optional<int32_t> ReadOne(const String& Name)
{
    TRegistry Registry(KEY_READ);
    if (!Registry.OpenKey(AppKey, false) || !Registry.ValueExists(Name))
        return std::nullopt;
    return Registry.ReadInteger(Name);
}

// Runs Work in a child process and returns its exit code; -1 when it has not ended after a minute
// (it is killed then), so that a write that waits without limit fails the test instead of hanging it.
int InChild(const std::function<int()>& Work)
{
    const pid_t Child = ::fork();
    if (Child == 0)
        ::_exit(Work());
    for (int Tick = 0; Tick < 600; ++Tick) {
        int Status = 0;
        if (::waitpid(Child, &Status, WNOHANG) == Child)
            return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
        ::poll(nullptr, 0, 100);
    }
    ::kill(Child, SIGKILL);
    ::waitpid(Child, nullptr, 0);
    return -1;
}

// Up to 1 MiB the hive is read and kept; beyond that it cannot be this program's: it reads as empty and
// the next write moves it aside (never deletes it) before it saves. A write that would make the hive
// outgrow the limit is refused, so that the program never writes what it would not read.
TEST(RegistryHiveGuard, AHiveBeyondOneMebibyteIsDamaged)
{
    const struct
    {
        const char* Label;
        size_t Size;
        bool Accepted;  // read as it is
        bool WriteFits; // a new value still fits under the limit
    } Cases[] = {
        {"1 MiB less 1 KiB", 1024 * 1024 - 1024, true, true},
        {"1 MiB", 1024 * 1024, true, false},
        {"1 MiB and a byte", 1024 * 1024 + 1, false, true},
        {"60 MiB", 60 * 1024 * 1024, false, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Label);
        TTempHive Hive;
        const std::string Text = HiveOfSize(Case.Size);
        ASSERT_EQ(Text.size(), Case.Size);
        Hive.WriteUserHive(Text);
        const auto Kept = Case.Accepted ? std::optional<int32_t>(7) : std::nullopt;
        EXPECT_EQ(ReadOne(u"Kept"), Kept);
        EXPECT_EQ(WriteOne(u"After", 1), Case.WriteFits);
        EXPECT_EQ(ReadOne(u"After"), Case.WriteFits ? std::optional<int32_t>(1) : std::nullopt);
        EXPECT_EQ(ReadOne(u"Kept"), Kept);
        EXPECT_EQ(DamagedCopies(Hive), Case.Accepted ? 0u : 1u);
        if (!Case.WriteFits) {
            EXPECT_EQ(ReadFileBytes(Hive.UserHiveFile()), Text);
        }
    }
}

// A hive the user made read-only is read but never replaced, not even when it is damaged.
TEST(RegistryHiveGuard, AReadOnlyHiveIsReadButNotWritten)
{
    const struct
    {
        const char* Label;
        std::string Text;
        mode_t Mode;
    } Cases[] = {
        {"0444", Header + "\"Kept\"=dword:00000007\n", 0444},
        {"0400", Header + "\"Kept\"=dword:00000007\n", 0400},
        {"damaged and 0444", "not a hive", 0444},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Label);
        TTempHive Hive;
        Hive.WriteUserHive(Case.Text);
        ASSERT_EQ(::chmod(Hive.UserHiveFile().c_str(), Case.Mode), 0);
        const bool Valid = Case.Text.starts_with("Windows");
        EXPECT_EQ(ReadOne(u"Kept"), Valid ? std::optional<int32_t>(7) : std::nullopt);
        EXPECT_FALSE(WriteOne(u"Kept", 8));
        EXPECT_FALSE(WriteOne(u"New", 1)) << "a new value is not written either";

        struct stat Info
        {
        };
        ASSERT_EQ(::stat(Hive.UserHiveFile().c_str(), &Info), 0);
        EXPECT_EQ(Info.st_mode & 07777, Case.Mode);
        EXPECT_EQ(ReadFileBytes(Hive.UserHiveFile()), Case.Text);
        EXPECT_EQ(DamagedCopies(Hive), 0u);

        // Made writable again, it is written again.
        ASSERT_EQ(::chmod(Hive.UserHiveFile().c_str(), 0600), 0);
        EXPECT_TRUE(WriteOne(u"New", 1));
        EXPECT_EQ(ReadOne(u"New"), 1);
    }
}

// Another process holding the hive's lock without end: a write gives up after a bounded wait and
// writes nothing, as a failed write does; once the lock is free, writes work again.
TEST(RegistryHiveGuard, ALockHeldElsewhereMakesAWriteGiveUp)
{
    TTempHive Hive;
    ASSERT_TRUE(WriteOne(u"Before", 1));
    TFileDescriptor Lock(::open((Hive.UserHiveFile().string() + ".lock").c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(Lock.Valid());
    ASSERT_EQ(::flock(Lock.Get(), LOCK_EX), 0);

    EXPECT_EQ(InChild([] { return WriteOne(u"During", 2) ? 1 : 0; }), 0)
        << "the write must end without storing anything (-1: it waited without limit)";
    EXPECT_EQ(ReadOne(u"During"), std::nullopt);
    EXPECT_EQ(ReadOne(u"Before"), 1) << "reads need no lock";

    ASSERT_EQ(::flock(Lock.Get(), LOCK_UN), 0);
    EXPECT_TRUE(WriteOne(u"During", 2));
    EXPECT_EQ(ReadOne(u"During"), 2);
}

// This process keeps what it parsed, but what others change on disk is seen and kept: replaced by
// another writer, edited in place, removed, or made damaged.
TEST(RegistryHiveGuard, ChangesByOtherProcessesAreSeen)
{
    TTempHive Hive;
    ASSERT_TRUE(WriteOne(u"Mine", 1));
    ASSERT_EQ(ReadOne(u"Mine"), 1);

    ASSERT_EQ(InChild([] { return WriteOne(u"Theirs", 2) ? 0 : 1; }), 0);
    EXPECT_EQ(ReadOne(u"Theirs"), 2);
    ASSERT_TRUE(WriteOne(u"Mine", 3));
    EXPECT_EQ(ReadOne(u"Theirs"), 2) << "a write merges into what the other process stored";

    {
        // In place, same inode, another size.
        std::ofstream Edit(Hive.UserHiveFile(), std::ios::binary | std::ios::trunc);
        Edit << Header << "\"Edited\"=dword:00000005\n";
    }
    EXPECT_EQ(ReadOne(u"Edited"), 5);
    EXPECT_EQ(ReadOne(u"Mine"), std::nullopt);

    fs::remove(Hive.UserHiveFile());
    EXPECT_EQ(ReadOne(u"Edited"), std::nullopt);

    Hive.WriteUserHive("damaged");
    EXPECT_EQ(ReadOne(u"Edited"), std::nullopt);
    ASSERT_TRUE(WriteOne(u"Mine", 4));
    EXPECT_EQ(DamagedCopies(Hive), 1u);
    EXPECT_EQ(ReadOne(u"Mine"), 4);
}

} // namespace
