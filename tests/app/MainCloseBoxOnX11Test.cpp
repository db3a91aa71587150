#include <QAbstractButton>
#include <QGuiApplication>
#include <QPointer>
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

// The close box of the main window, whose dialog is still open, cancels that dialog as its Abbruch
// would, and the window stays and works on.
TEST_F(TMainCloseBoxTest, CloseBoxUnderADialogCancelsItAndLeavesTheWindow)
{
    Dir.WriteFile("a.txt", "Text");
    const struct
    {
        const char* Name;
        const char* Button; // opens the dialog
        bool PicksFiles;    // after the file dialog
        const char* Dialog;
    } Cases[] = {
        {"password prompt", "Button1", true, "InputForm"},
        {"options", "SpeedButton3", false, "OptionsForm"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        DeleteAfterEncrypt = false;
        if (Case.PicksFiles)
            Driver->Expect(QStringLiteral("OpenDialog1"),
                           ChooseFiles(ToQString(Dir.Path()), {QStringLiteral("a.txt")}));
        bool Cancelled = false;
        bool WindowStayed = false;
        Driver->Expect(QString::fromLatin1(Case.Dialog), [&](QWidget* Dialog) {
            const QPointer<QWidget> Shown(Dialog);
            // What the dialog would take over if it were confirmed.
            if (auto* Box = Dialog->findChild<QAbstractButton*>(QStringLiteral("CheckBox1")))
                Box->setChecked(true);
            PressCloseBox(Main.get());
            Cancelled = QTest::qWaitFor([&] { return Shown.isNull() || !Shown->isVisible(); }, 5000);
            WindowStayed = Main->isVisible();
        });
        Click(Case.Button);
        EXPECT_TRUE(Driver->AllStepsTaken());
        EXPECT_TRUE(Cancelled);
        EXPECT_TRUE(WindowStayed);
        EXPECT_TRUE(Main->isVisible());
        EXPECT_TRUE(Main->isEnabled());
        EXPECT_FALSE(DeleteAfterEncrypt);
        EXPECT_FALSE(fs::exists(Dir / "a.vyk"));
    }

    // And the window works on: the same batch again, answered, ends with its container.
    EncryptBatch({QStringLiteral("a.txt")}, QStringLiteral("pw"));
    EXPECT_TRUE(fs::exists(Dir / "a.vyk"));
}

} // namespace
