#include <QGuiApplication>
#include <QToolButton>
#include <QWindow>

#include "DialogDriver.h"
#include "MainFormFixture.h"
#include "app/VYKInput.h"

// After Qt: Xlib's macros would break Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// The prompt and the options dialog as the window manager (openbox) frames them: no maximise, and a
// minimise (which openbox offers every dialog) does not take the program off the screen.
namespace {

Display* Connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
}

// The names of the window's _NET_WM_ALLOWED_ACTIONS, as the window manager set them.
QStringList AllowedActions(QWidget* Window)
{
    Atom Type = None;
    int Format = 0;
    unsigned long Count = 0;
    unsigned long After = 0;
    unsigned char* Data = nullptr;
    QStringList Names;
    if (XGetWindowProperty(Connection(), static_cast<::Window>(Window->winId()),
                           XInternAtom(Connection(), "_NET_WM_ALLOWED_ACTIONS", 0), 0, 64, 0, XA_ATOM, &Type, &Format,
                           &Count, &After, &Data) == Success &&
        Data != nullptr) {
        const auto* Atoms = reinterpret_cast<const Atom*>(Data);
        for (unsigned long I = 0; I < Count; ++I) {
            char* Name = XGetAtomName(Connection(), Atoms[I]);
            Names << QString::fromLatin1(Name);
            XFree(Name);
        }
        XFree(Data);
    }
    return Names;
}

// What the minimise button of the frame does: the ICCCM request to iconify, sent to the root window.
void MinimiseAsTheFrameDoes(QWidget* Window)
{
    XIconifyWindow(Connection(), static_cast<::Window>(Window->winId()), DefaultScreen(Connection()));
    XFlush(Connection());
}

// Notes whether the watched window was ever minimised, however briefly.
class TMinimiseSeen : public QObject
{
public:
    explicit TMinimiseSeen(QWidget* Window) { Window->installEventFilter(this); }
    bool Seen = false;

    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::WindowStateChange && static_cast<QWidget*>(Watched)->isMinimized())
            Seen = true;
        return QObject::eventFilter(Watched, Event);
    }
};

class TDialogFramesTest : public TMainFormTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X server with a window manager";
        TMainFormTest::SetUp();
    }

    // Checks the dialog's frame, minimises it as a person would, and sees it and the main window come back.
    void CheckFrameAndMinimise(QWidget* Dialog)
    {
        QStringList Actions;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !(Actions = AllowedActions(Dialog)).isEmpty(); }, 5000));
        SCOPED_TRACE(Actions.join(u' ').toStdString());
        EXPECT_FALSE(Actions.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE_HORZ")));
        EXPECT_FALSE(Actions.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE_VERT")));
        EXPECT_FALSE(Actions.contains(QStringLiteral("_NET_WM_ACTION_RESIZE")));
        EXPECT_TRUE(Actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE")));

        // A person clicks once the dialog is up and active; openbox ignores a request that comes earlier.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Dialog->isActiveWindow(); }, 5000));
        TMinimiseSeen Minimised(Dialog);
        for (int Try = 0; Try < 10 && !Minimised.Seen; ++Try) {
            MinimiseAsTheFrameDoes(Dialog);
            (void)QTest::qWaitFor([&] { return Minimised.Seen; }, 500);
        }
        EXPECT_TRUE(Minimised.Seen) << "the window manager minimised";
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return Dialog->isVisible() && !Dialog->isMinimized() && Dialog->windowHandle()->isExposed() &&
                       !Main->isMinimized() && Main->windowHandle()->isExposed();
            },
            5000))
            << "the dialog and the main window are back on screen";
    }
};

TEST_F(TDialogFramesTest, PromptHasNoMaximiseAndStaysOnScreen)
{
    TPassword Password = u"alt";
    Driver->Expect(QStringLiteral("InputForm"), [&](QWidget* Prompt) {
        CheckFrameAndMinimise(Prompt);
        EndPrompt(Prompt, TAnswer::anEnter);
    });
    EXPECT_TRUE(InputPassword(Main.get(), Password));
    EXPECT_EQ(Password, u"alt");
}

TEST_F(TDialogFramesTest, OptionsDialogHasNoMaximiseAndStaysOnScreen)
{
    Driver->Expect(QStringLiteral("OptionsForm"), [&](QWidget* Dialog) {
        CheckFrameAndMinimise(Dialog);
        QTest::keyClick(Dialog->focusWidget(), Qt::Key_Escape);
    });
    Click("SpeedButton3");
}

} // namespace
