#include "platform/KeyStateX11.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/KeyState.h"

namespace {

// On X11 only the physical keyboard counts (as the asynchronous key state does), so a key event made up
// inside the program leaves Escape up; elsewhere the program's own key events are all there is.
TEST(DesktopKeyState, FollowsTheKeyboardOfTheWindowSystem)
{
    const bool X11 = QGuiApplication::platformName() == QLatin1String("xcb");
    InstallDesktopKeyState();
    QWidget Window;
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));

    EXPECT_FALSE(IsKeyDown(VK_ESCAPE));
    QTest::keyPress(&Window, Qt::Key_Escape);
    EXPECT_EQ(IsKeyDown(VK_ESCAPE), !X11);
    EXPECT_FALSE(IsKeyDown('A')) << "only Escape is watched";
    QTest::keyRelease(&Window, Qt::Key_Escape);
    EXPECT_FALSE(IsKeyDown(VK_ESCAPE));

    // Asked after every block of a large file: stays answerable many times in a row.
    bool AnyDown = false;
    for (int Block = 0; Block < 100000; ++Block)
        AnyDown = AnyDown || IsKeyDown(VK_ESCAPE);
    EXPECT_FALSE(AnyDown);
    SetKeyStateSource({});
}

TEST(DesktopKeyState, LeavingTheProgramCountsAsLettingGo)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        GTEST_SKIP() << "the X server reports the physical key itself";
    InstallDesktopKeyState();
    QWidget Window;
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    QTest::keyPress(&Window, Qt::Key_Escape);
    ASSERT_TRUE(IsKeyDown(VK_ESCAPE));
    QEvent Deactivate(QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(qApp, &Deactivate);
    EXPECT_FALSE(IsKeyDown(VK_ESCAPE));
    SetKeyStateSource({});
}

} // namespace
