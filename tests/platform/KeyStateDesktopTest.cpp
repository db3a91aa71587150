#include "platform/desktop/KeyStateX11.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "ProcessUntil.h"

#include "platform/keystate/KeyState.h"

// After Qt: Xlib's macros would break Qt's headers.
#include <X11/Xlib.h>
#include <dlfcn.h>

namespace {

// Holds Escape down on the X server's own keyboard, as a person would, through the XTest extension.
// Its library is opened at run time, so that building the test needs no development files for it, and
// stays loaded: it hooks itself into the display connection, which Qt closes only at the very end.
class TXKeyboard
{
public:
    TXKeyboard()
        : FLibrary(dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)),
          FDisplay(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display())
    {
        if (FLibrary != nullptr)
            FFakeKey = reinterpret_cast<TFakeKey>(dlsym(FLibrary, "XTestFakeKeyEvent"));
    }
    ~TXKeyboard()
    {
        if (FLibrary != nullptr)
            dlclose(FLibrary);
    }
    TXKeyboard(const TXKeyboard&) = delete;
    TXKeyboard& operator=(const TXKeyboard&) = delete;

    bool Usable() const { return FFakeKey != nullptr && FDisplay != nullptr; }
    void Escape(bool Down)
    {
        FFakeKey(FDisplay, XKeysymToKeycode(FDisplay, XStringToKeysym("Escape")), Down ? 1 : 0, 0);
        XSync(FDisplay, 0);
    }

private:
    using TFakeKey = int (*)(Display*, unsigned int, int, unsigned long);
    void* FLibrary;
    Display* FDisplay;
    TFakeKey FFakeKey = nullptr;
};

// Asks until the answer is Expected; the key state is cached for a few milliseconds.
bool EscapeBecomes(bool Expected)
{
    return ProcessUntil([Expected] { return IsKeyDown(VK_ESCAPE) == Expected; }, std::chrono::seconds(10));
}

// On X11 only the physical keyboard counts (as the asynchronous key state does), so a key event made up
// inside the program leaves Escape up; elsewhere the program's own key events are all there is.
TEST(DesktopKeyState, FollowsTheKeyboardOfTheWindowSystem)
{
    const bool X11 = QGuiApplication::platformName() == QLatin1String("xcb");
    InstallDesktopKeyState();
    QWidget Window;
    Window.show();
    Window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));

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

    if (X11) {
        // The key held on the server's keyboard is seen even though no window of the program got it.
        TXKeyboard Keyboard;
        if (!Keyboard.Usable()) {
            SetKeyStateSource({});
            GTEST_SKIP() << "the X server's test extension is not available";
        }
        Keyboard.Escape(true);
        EXPECT_TRUE(EscapeBecomes(true));
        Keyboard.Escape(false);
        EXPECT_TRUE(EscapeBecomes(false));
    }
    SetKeyStateSource({});
}

// The keyboard belongs to every program on the desktop: Escape held for another one is not ours.
TEST(DesktopKeyState, TheXKeyboardCountsOnlyWhileAWindowOfTheProgramIsActive)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "only the X server's keyboard is shared with other programs";
    InstallDesktopKeyState();
    TXKeyboard Keyboard;
    ASSERT_TRUE(Keyboard.Usable()) << "the X server's test extension is needed";
    QWidget Window;
    Window.show();
    Window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));

    Keyboard.Escape(true);
    EXPECT_TRUE(EscapeBecomes(true));
    Window.hide();
    EXPECT_TRUE(ProcessUntil([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; },
                             std::chrono::seconds(10)));
    EXPECT_TRUE(EscapeBecomes(false)) << "still held, but no window of the program is active";
    Keyboard.Escape(false);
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
