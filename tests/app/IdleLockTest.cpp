// The idle lock's rules: input starts the time afresh, a lock that must wait is tried again until it
// succeeds, and a time of 0 never locks.
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "app/IdleLock.h"

namespace {

class TIdleLockTest : public testing::Test
{
protected:
    QLineEdit Field; // a window of the program that takes input
    int Locks = 0;
    bool Busy = false;
    TIdleLock Lock{nullptr, [this] {
                       if (Busy)
                           return false;
                       ++Locks;
                       return true;
                   }};

    void SetUp() override
    {
        Field.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Field));
    }
};

TEST_F(TIdleLockTest, InputStartsTheTimeAfresh)
{
    Lock.SetAfter(1000);
    // Typing every 100 ms for well over the time: no lock.
    for (int I = 0; I < 25; ++I) {
        QTest::keyClick(&Field, Qt::Key_A);
        QTest::qWait(100);
    }
    EXPECT_EQ(Locks, 0);
    // Left alone, it locks once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Locks == 1; }, 5000));
    QTest::qWait(1200);
    EXPECT_EQ(Locks, 1);
}

TEST_F(TIdleLockTest, AWorkUnderWayHoldsTheLockUntilItEnds)
{
    Busy = true;
    Lock.SetAfter(100);
    QTest::qWait(800);
    EXPECT_EQ(Locks, 0);
    Busy = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return Locks == 1; }, 5000));
}

TEST_F(TIdleLockTest, NoTimeNeverLocks)
{
    Lock.SetAfter(0);
    QTest::qWait(300);
    EXPECT_EQ(Locks, 0);
}

} // namespace
