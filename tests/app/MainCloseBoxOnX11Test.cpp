/*
 * Closes the main window from outside at two awkward moments, half way through a batch and under
 * an open password prompt, and checks what becomes of the window and the files. PressCloseBox only
 * sends the request; the close arrives later through the event loop, so each test waits before it
 * looks. The fixture insists on the xcb platform because the X11 connection is taken from it.
 */
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include "MainFormFixture.h"

// After Qt: Xlib's macros would break Qt's headers.
#include <X11/Xlib.h>

// The window manager's close box, as openbox answers it: a _NET_CLOSE_WINDOW request to the root
// window, which the manager turns into WM_DELETE_WINDOW for the program.
namespace {

void PressCloseBox(QWidget* Form)
{
    auto* X11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* Connection = X11->display();
    XEvent Event{};
    Event.xclient.type = ClientMessage;
    Event.xclient.window = static_cast<::Window>(Form->winId());
    Event.xclient.message_type = XInternAtom(Connection, "_NET_CLOSE_WINDOW", 0);
    Event.xclient.format = 32;
    Event.xclient.data.l[0] = CurrentTime;
    Event.xclient.data.l[1] = 2; // from a pager or a person, not from the program itself
    // The two substructure masks address the client that manages the root window's children, which
    // is the window manager.
    XSendEvent(Connection, DefaultRootWindow(Connection), 0, SubstructureRedirectMask | SubstructureNotifyMask, &Event);
    // Xlib buffers requests; without the flush this one could sit unsent while the test waits.
    XFlush(Connection);
}

class TMainCloseBoxTest : public TMainFormTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X server with a window manager";
        TMainFormTest::SetUp();
    }
};

TEST_F(TMainCloseBoxTest, CloseBoxDuringABatchStopsItAndThenCloses)
{
    // With deletion switched on, finding both text files at the end shows that the stopped batch
    // removed neither.
    DeleteAfterEncrypt = true;
    CurrentPassword = u"pw";
    const std::string Large(24 << 20, 'x');
    Dir.WriteFile("a.txt", Large);
    Dir.WriteFile("b.txt", "zwei");
    bool Pressed = false;
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, [&] {
        auto* Bar = Control<QProgressBar>("ProgressBar1");
        if (!Pressed && Bar->value() > 0 && Bar->value() < Bar->maximum()) {
            Pressed = true;
            PressCloseBox(Main.get());
        }
    });
    Watch.start(1);
    {
        TSlowBlocks Slow;
        EncryptBatch({QStringLiteral("b.txt"), QStringLiteral("a.txt")}, QStringLiteral("pw"));
    }

    EXPECT_TRUE(Pressed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Main->isVisible(); }, 10000)) << "closed once the batch stopped";
    EXPECT_TRUE(fs::exists(Dir / "a.txt"));
    EXPECT_TRUE(fs::exists(Dir / "b.txt"));
    EXPECT_FALSE(fs::exists(Dir / "a.vyk"));
    EXPECT_FALSE(fs::exists(Dir / "b.vyk"));
    EXPECT_TRUE(Driver->Messages.isEmpty());
}

TEST_F(TMainCloseBoxTest, CloseBoxUnderThePromptLeavesTheWindow)
{
    Dir.WriteFile("a.txt", "Text");
    bool VisibleAfterClose = false;
    Driver->Expect(QStringLiteral("OpenDialog1"), ChooseFiles(ToQString(Dir.Path()), {QStringLiteral("a.txt")}));
    Driver->Expect(QStringLiteral("InputForm"), [&](QWidget* Prompt) {
        PressCloseBox(Main.get());
        // The wait runs the event loop so that a close could take effect. The driver is busy
        // meanwhile, so the second InputForm step is not spent on this same prompt.
        QTest::qWait(300);
        VisibleAfterClose = Main->isVisible() && Prompt->isVisible();
        TypePassword(QStringLiteral("pw"))(Prompt);
    });
    Driver->Expect(QStringLiteral("InputForm"), TypePassword(QStringLiteral("pw")));
    Click("Button1");
    EXPECT_TRUE(VisibleAfterClose);
    EXPECT_TRUE(Main->isVisible());
    EXPECT_TRUE(fs::exists(Dir / "a.vyk"));
}

} // namespace
