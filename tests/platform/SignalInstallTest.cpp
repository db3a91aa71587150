#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <pthread.h>

#include "platform/process/SignalInstall.h"

namespace {

std::atomic<int> Arrived{0};

void Count(int)
{
    ++Arrived;
}

void Other(int) {}

// The handler Signal has now, without changing it.
void (*CurrentHandler(int Signal))(int)
{
    struct sigaction Now = {};
    sigaction(Signal, nullptr, &Now);
    return Now.sa_handler;
}

bool IsHeld(int Signal)
{
    sigset_t Mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &Mask);
    return sigismember(&Mask, Signal) == 1;
}

} // namespace

// A handler taken over for a while gives the signal back as it found it: to a handler, to the default,
// and an ignore it found (nohup) is never replaced at all.
TEST(SignalInstall, ScopedHandlerLeavesWhatItFoundAndKeepsAnIgnore)
{
    void (*const Found[])(int) = {Other, SIG_DFL, SIG_IGN};
    for (const auto Before : Found) {
        std::signal(SIGUSR1, Before);
        Arrived = 0;
        {
            const TScopedSignalHandler Scoped(SIGUSR1, Count, 0);
            EXPECT_EQ(Scoped.Installed(), Before != SIG_IGN);
            if (Before != SIG_IGN) {
                std::raise(SIGUSR1);
                EXPECT_EQ(Arrived, 1);
            } else {
                EXPECT_EQ(CurrentHandler(SIGUSR1), SIG_IGN);
            }
        }
        EXPECT_EQ(CurrentHandler(SIGUSR1), Before);
    }
    std::signal(SIGUSR1, SIG_DFL);
}

TEST(SignalInstall, InstallKeepsAnIgnoreFromTheStart)
{
    std::signal(SIGUSR2, SIG_IGN);
    EXPECT_FALSE(InstallSignalHandler(SIGUSR2, Count, 0));
    EXPECT_EQ(CurrentHandler(SIGUSR2), SIG_IGN);
    std::signal(SIGUSR2, SIG_DFL);
    EXPECT_TRUE(InstallSignalHandler(SIGUSR2, Count, 0));
    EXPECT_EQ(CurrentHandler(SIGUSR2), Count);
    std::signal(SIGUSR2, SIG_DFL);
}

// A signal raised while held waits and arrives once the hold ends; a signal held before the hold
// stays held after it, and the earlier mask is what a wait would let in.
TEST(SignalInstall, HeldSignalsArriveAfterwardsAndTheEarlierMaskComesBack)
{
    std::signal(SIGUSR1, Count);
    for (const bool All : {false, true}) {
        Arrived = 0;
        {
            const TSignalsHeld Outer{SIGUSR2};
            {
                const TSignalsHeld Held = All ? TSignalsHeld() : TSignalsHeld{SIGUSR1};
                EXPECT_TRUE(IsHeld(SIGUSR1));
                EXPECT_EQ(sigismember(&Held.Before(), SIGUSR1), 0);
                EXPECT_EQ(sigismember(&Held.Before(), SIGUSR2), 1);
                std::raise(SIGUSR1);
                EXPECT_EQ(Arrived, 0);
            }
            EXPECT_EQ(Arrived, 1);
            EXPECT_FALSE(IsHeld(SIGUSR1));
            EXPECT_TRUE(IsHeld(SIGUSR2));
        }
        EXPECT_FALSE(IsHeld(SIGUSR2));
    }
    std::signal(SIGUSR1, SIG_DFL);
}
