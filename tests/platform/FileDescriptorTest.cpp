/*
 * Checks that TFileDescriptor closes what it owns at scope end, on replacement and on request, and
 * that RetryOnInterrupt repeats a call only after EINTR. The raw number is kept aside, so the
 * system can be asked about it once the owner has let go.
 */
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <utility>

#include "platform/files/FileDescriptor.h"

namespace {

bool IsOpen(int Descriptor)
{
    // F_GETFD changes nothing and fails on a closed number. Numbers are reused, so a check for
    // closing must come before the next open.
    return ::fcntl(Descriptor, F_GETFD) != -1;
}

int OpenNull()
{
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

TEST(FileDescriptor, ClosesExactlyOnceWhateverPathItTakes)
{
    int Raw = -1;
    {
        const TFileDescriptor Owner(OpenNull());
        Raw = Owner.Get();
        ASSERT_TRUE(IsOpen(Raw));
    }
    EXPECT_FALSE(IsOpen(Raw)) << "closed at the end of its scope";

    TFileDescriptor First(OpenNull());
    Raw = First.Get();
    TFileDescriptor Second(std::move(First));
    EXPECT_FALSE(First.Valid());
    EXPECT_TRUE(IsOpen(Raw)) << "a move hands the descriptor over without closing it";

    TFileDescriptor Third(OpenNull());
    const int Replaced = Third.Get();
    Third = std::move(Second);
    EXPECT_FALSE(IsOpen(Replaced)) << "assignment closes the descriptor it replaces";
    EXPECT_EQ(Third.Get(), Raw);

    EXPECT_TRUE(Third.Close());
    EXPECT_FALSE(Third.Valid());
    EXPECT_FALSE(IsOpen(Raw));
    EXPECT_TRUE(Third.Close()) << "closing an empty owner is no error";
}

TEST(FileDescriptor, RetryOnInterruptRepeatsOnlyInterruptedCalls)
{
    struct TCase
    {
        int FailWith;
        int Failures;
        int ExpectedResult;
        int ExpectedCalls;
    };
    // With three EINTR failures the fourth call returns 7, hence 4 calls; EIO and EAGAIN go back
    // to the caller after the first.
    const TCase Cases[] = {
        {EINTR, 0, 7, 1},
        {EINTR, 3, 7, 4},
        {EIO, 1, -1, 1},
        {EAGAIN, 2, -1, 1},
    };
    for (const TCase& Case : Cases) {
        int Calls = 0;
        const int Result = RetryOnInterrupt([&] {
            // The increment comes before the failure is returned, so failed calls count too.
            if (Calls++ < Case.Failures) {
                errno = Case.FailWith;
                return -1;
            }
            return 7;
        });
        EXPECT_EQ(Result, Case.ExpectedResult) << Case.FailWith << " x" << Case.Failures;
        EXPECT_EQ(Calls, Case.ExpectedCalls) << Case.FailWith << " x" << Case.Failures;
    }
}

} // namespace
