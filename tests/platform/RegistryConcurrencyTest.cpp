/*
 * Checks that two processes writing to one registry key at the same time lose none of their
 * values. The parent forks two writers that block on a pipe, releases both together, checks their
 * exit codes and then reads back the 40 values of each from the temporary hive.
 */
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "ScopedEnv.h"
#include "platform/registry/Registry.h"

namespace {

const String AppKey = u"Software\\Brelmacore\\Kelbraxo\\1.0";
constexpr int WritesPerProcess = 40;

// Writer 'a' and index 7 give "a7"; the letter keeps the two processes' names apart.
String ValueName(char Writer, int Index)
{
    const std::string Name = std::string(1, Writer) + std::to_string(Index);
    return String(Name.begin(), Name.end());
}

// Runs in a child: waits for the start signal, then writes its own values one accessor at a time.
[[noreturn]] void WriteInChild(int StartPipe, char Writer)
{
    char Go = 0;
    if (::read(StartPipe, &Go, 1) != 1)
        ::_exit(2);
    for (int I = 0; I < WritesPerProcess; ++I) {
        // Opened anew for each value, so that the updates of both processes interleave; saving an
        // outdated picture of the hive would drop the other's values.
        TRegistry Registry(KEY_WRITE);
        if (!Registry.OpenKey(AppKey, true))
            ::_exit(3);
        Registry.WriteInteger(ValueName(Writer, I), I);
    }
    ::_exit(0);
}

TEST(RegistryConcurrency, TwoProcessesWritingAtOnceLoseNothing)
{
    TTempHive Hive;
    int Pipe[2];
    ASSERT_EQ(::pipe(Pipe), 0);
    pid_t Children[2];
    const char Writers[2] = {'a', 'b'};
    for (int C = 0; C < 2; ++C) {
        Children[C] = ::fork();
        ASSERT_GE(Children[C], 0);
        if (Children[C] == 0) {
            ::close(Pipe[1]);
            WriteInChild(Pipe[0], Writers[C]);
        }
    }
    ::close(Pipe[0]);
    // One byte for each child, as each reads exactly one.
    ASSERT_EQ(::write(Pipe[1], "gg", 2), 2);
    ::close(Pipe[1]);
    for (const pid_t Child : Children) {
        int Status = 0;
        ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
        EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "status " << Status;
    }

    TRegistry Registry(KEY_READ);
    ASSERT_TRUE(Registry.OpenKey(AppKey, false));
    for (const char Writer : Writers)
        for (int I = 0; I < WritesPerProcess; ++I) {
            SCOPED_TRACE(std::string(1, Writer) + std::to_string(I));
            ASSERT_TRUE(Registry.ValueExists(ValueName(Writer, I)));
            EXPECT_EQ(Registry.ReadInteger(ValueName(Writer, I)), I);
        }
}

} // namespace
