/*
 * Checks that simulated key sources stack: the innermost one answers, its end brings back the
 * outer one, and without a source Escape is up.
 */
#include <gtest/gtest.h>

#include "SimulatedKeyState.h"
#include "platform/keystate/KeyState.h"

TEST(KeyState, SourcesStackAndEveryKeyIsUpWithoutOne)
{
    EXPECT_FALSE(IsKeyDown(VK_ESCAPE));
    {
        TSimulatedKeyState Outer;
        Outer.SetEscapeDown(true);
        EXPECT_TRUE(IsKeyDown(VK_ESCAPE));
        EXPECT_FALSE(IsKeyDown('A'));
        {
            TSimulatedKeyState Inner;
            // The first two queries answer up, the third down.
            Inner.PressEscapeAfter(2);
            EXPECT_FALSE(IsKeyDown(VK_ESCAPE));
            EXPECT_FALSE(IsKeyDown(VK_ESCAPE));
            EXPECT_TRUE(IsKeyDown(VK_ESCAPE));
            EXPECT_EQ(Inner.EscapeQueries(), 3);
        }
        EXPECT_TRUE(IsKeyDown(VK_ESCAPE));
    }
    EXPECT_FALSE(IsKeyDown(VK_ESCAPE));
}
