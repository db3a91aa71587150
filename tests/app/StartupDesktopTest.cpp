// The real program on a real X server under a window manager, tried as a person does it: the window
// manager's titles and minimise button, real key presses (xdotool) and later starts from a menu.

#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "StartupSupport.h"
#include "crypto/Container.h"
#include "platform/desktop/QtString.h"

namespace {

using namespace std::chrono_literals;

QString Run(const QString& Program, const QStringList& Arguments)
{
    QProcess Tool;
    Tool.start(Program, Arguments);
    if (!Tool.waitForFinished(10000))
        return QString();
    return QString::fromUtf8(Tool.readAllStandardOutput()).trimmed();
}

QString Xdotool(const QStringList& Arguments)
{
    return Run(QStringLiteral("xdotool"), Arguments);
}

// The window whose title is exactly Title, as the window manager lists it; empty when there is none.
// Only a shown window counts when Shown is given (a minimised one is not shown).
QString FindWindow(const QString& Title, bool Shown = false)
{
    QStringList Arguments = {QStringLiteral("search")};
    if (Shown)
        Arguments << QStringLiteral("--onlyvisible");
    Arguments << QStringLiteral("--name") << QStringLiteral("^%1$").arg(Title);
    const QStringList Found = Xdotool(Arguments).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return Found.isEmpty() ? QString() : Found.last();
}

QString WaitForWindow(const QString& Title)
{
    QString Window;
    ProcessUntil([&] { return !(Window = FindWindow(Title, true)).isEmpty(); }, 15s);
    return Window;
}

// A property's value as xprop prints it after "NAME = " (or "NAME:"), without quotes.
QString Property(const QString& Window, const QString& Name)
{
    const QString Line = Run(QStringLiteral("xprop"), {QStringLiteral("-id"), Window, QStringLiteral("-notype"), Name});
    QString Value = Line.section(QLatin1Char('='), 1).trimmed();
    if (Value.startsWith(QLatin1Char('"')) && Value.endsWith(QLatin1Char('"')))
        Value = Value.mid(1, Value.size() - 2);
    return Value;
}

bool IsMinimised(const QString& Window)
{
    return Run(QStringLiteral("xprop"), {QStringLiteral("-id"), Window, QStringLiteral("WM_STATE")})
        .contains(QStringLiteral("Iconic"));
}

QString ActiveWindow()
{
    return Xdotool({QStringLiteral("getactivewindow")});
}

QSize ClientSize(const QString& Window)
{
    const QString Geometry =
        Xdotool({QStringLiteral("getwindowgeometry"), Window}).section(QStringLiteral("Geometry: "), 1);
    return QSize(Geometry.section(QLatin1Char('x'), 0, 0).toInt(), Geometry.section(QLatin1Char('x'), 1).toInt());
}

// Where a window's client area is on the screen.
QRect ScreenRect(const QString& Window)
{
    const QString Info = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), Window});
    const auto Value = [&](const char* Name) {
        return Info.section(QString::fromLatin1(Name), 1).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
    };
    return QRect(Value("Absolute upper-left X:"), Value("Absolute upper-left Y:"), Value("Width:"), Value("Height:"));
}

void Click(const QString& Window, QPoint Where)
{
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), Window, QString::number(Where.x()),
             QString::number(Where.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// Clicks at Where until a window titled Title shows, as a person clicks again when nothing happened (the
// window manager may still be animating a window it just restored); that window, or empty.
QString ClickFor(const QString& Window, QPoint Where, const QString& Title)
{
    QString Shown;
    for (int Attempt = 0; Attempt < 3 && Shown.isEmpty(); ++Attempt) {
        Click(Window, Where);
        ProcessUntil([&] { return !(Shown = FindWindow(Title, true)).isEmpty(); }, 3s);
    }
    return Shown;
}

void PressKeys(const QStringList& Keys)
{
    for (const QString& Key : Keys) {
        Xdotool({QStringLiteral("key"), Key});
        ProcessUntil([] { return false; }, 100ms);
    }
}

class TProgramOnDesktop : public testing::Test
{
protected:
    TDesktopSession Session;
    TTempDir Files;
    QProcess First;

    void SetUp() override
    {
        const auto Plain = Files.WriteFile("notiz.txt", "Erste Zeile\n");
        const auto Container = Files / "notiz.vyk";
        ASSERT_GT(EncryptFileToContainer(FromQString(QString::fromStdString(Plain.string())),
                                         FromQString(QString::fromStdString(Container.string())), u"pw", {}),
                  0);
    }

    void TearDown() override
    {
        if (First.state() != QProcess::NotRunning) {
            First.kill();
            First.waitForFinished();
        }
    }

    QString ContainerPath() const { return QString::fromStdString((Files / "notiz.vyk").string()); }

    // A start from the menu while the first instance runs: it must end by itself.
    void StartAgain(const QStringList& Arguments = {})
    {
        QProcess Second;
        StartProgram(Second, Arguments);
        ASSERT_TRUE(ProcessUntil([&] { return Second.state() == QProcess::NotRunning; }));
        EXPECT_EQ(Second.exitCode(), 0);
    }

    void Minimise(const QString& Window)
    {
        Xdotool({QStringLiteral("windowminimize"), Window});
        EXPECT_TRUE(ProcessUntil([&] { return IsMinimised(Window); }, 5s));
    }

    // Openbox offers to minimise every dialog, and takes the main window along with it (and a dialog with
    // its window); while a dialog waits for its answer, the program brings both back at once.
    void MinimiseUnderADialog(const QString& Window, const QString& Main, const QString& Dialog)
    {
        Xdotool({QStringLiteral("windowminimize"), Window});
        ProcessUntil([] { return false; }, 300ms);
        EXPECT_TRUE(ProcessUntil([&] { return !IsMinimised(Main) && !IsMinimised(Dialog); }, 5s)) << "back on screen";
    }

    // Ends the first instance as a logout does; it saves its settings on the way out.
    void EndFirst()
    {
        kill(static_cast<pid_t>(First.processId()), SIGTERM);
        ASSERT_TRUE(ProcessUntil([this] { return First.state() == QProcess::NotRunning; }));
        EXPECT_EQ(First.exitCode(), 0);
    }

    std::string UserHive() const { return ReadFileBytes(Session.Hive().UserConfig() / "kelbraxo" / "registry.reg"); }
};

TEST_F(TProgramOnDesktop, PromptKeepsItsTitleAndWaitsThroughMinimising)
{
    StartProgram(First, {ContainerPath()});
    const QString Main = WaitForWindow(QStringLiteral("Kelbraxo 1.0"));
    const QString Prompt = WaitForWindow(QStringLiteral("Eingabe"));
    ASSERT_FALSE(Main.isEmpty());
    ASSERT_FALSE(Prompt.isEmpty());

    // Exactly the designed titles, in both the old and the new title property.
    for (const QString& Name : {QStringLiteral("_NET_WM_NAME"), QStringLiteral("WM_NAME")}) {
        SCOPED_TRACE(Name.toStdString());
        EXPECT_EQ(Property(Main, Name), QStringLiteral("Kelbraxo 1.0"));
        EXPECT_EQ(Property(Prompt, Name), QStringLiteral("Eingabe"));
    }
    EXPECT_TRUE(Property(Main, QStringLiteral("_NET_WM_ICON")).contains(QStringLiteral("Icon"))) << "no window icon";
    EXPECT_TRUE(ProcessUntil([&] { return ActiveWindow() == Prompt; }, 5s)) << "typing goes to the prompt";
    // Centred over the window, also when the prompt comes right after the window first reached the screen.
    const QPoint Offset = ScreenRect(Prompt).center() - ScreenRect(Main).center();
    EXPECT_LE(Offset.manhattanLength(), 30) << Offset.x() << "," << Offset.y();

    struct TCase
    {
        const char* Name;
        QString Minimised;
    };
    const TCase Cases[] = {{"main window minimised", Main}, {"prompt minimised", Prompt}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        MinimiseUnderADialog(Case.Minimised, Main, Prompt);
        ProcessUntil([] { return false; }, 300ms);
        EXPECT_EQ(FindWindow(QStringLiteral("Eingabe")), Prompt) << "minimising answered the prompt";
        // Choosing the program from the menu again brings the window to the front with its prompt.
        StartAgain();
        EXPECT_TRUE(ProcessUntil([&] { return !IsMinimised(Main) && !IsMinimised(Prompt); }, 5s));
        EXPECT_TRUE(ProcessUntil([&] { return ActiveWindow() == Prompt; }, 5s));
    }

    // Tab to Abbruch and press Enter: the prompt closes, the window stays.
    PressKeys({QStringLiteral("p"), QStringLiteral("w"), QStringLiteral("Tab"), QStringLiteral("Tab"),
               QStringLiteral("Return")});
    EXPECT_TRUE(ProcessUntil([] { return FindWindow(QStringLiteral("Eingabe")).isEmpty(); }, 5s));
    EXPECT_EQ(First.state(), QProcess::Running);
    EndFirst();
}

TEST_F(TProgramOnDesktop, OptionsDialogAnswersOnlyToItsButtons)
{
    StartProgram(First, {});
    const QString Main = WaitForWindow(QStringLiteral("Kelbraxo 1.0"));
    ASSERT_FALSE(Main.isEmpty());
    ASSERT_TRUE(ProcessUntil([&] { return ActiveWindow() == Main; }, 5s));
    const QSize Size = ClientSize(Main);
    ASSERT_GT(Size.width(), 0);
    const auto OpenOptions = [&] {
        // The options button sits at the right end of the page buttons.
        const QString Options = ClickFor(Main, QPoint(Size.width() - 19, 20), QStringLiteral("Optionen"));
        EXPECT_TRUE(ProcessUntil([&] { return ActiveWindow() == Options; }, 5s));
        return Options;
    };

    // Switched on, then Abbruch by Tab and Enter, after minimising both windows on the way.
    const QString Options = OpenOptions();
    ASSERT_FALSE(Options.isEmpty());
    EXPECT_EQ(Property(Options, QStringLiteral("_NET_WM_NAME")), QStringLiteral("Optionen"));
    for (const QString& Window : {Main, Options}) {
        MinimiseUnderADialog(Window, Main, Options);
        EXPECT_EQ(FindWindow(QStringLiteral("Optionen")), Options) << "minimising answered the dialog";
        StartAgain();
        EXPECT_TRUE(ProcessUntil([&] { return ActiveWindow() == Options; }, 5s));
    }
    // The check box, the second format's check box, the original format's refusal, the lock time, Ok,
    // Abbruch.
    PressKeys({QStringLiteral("Tab"), QStringLiteral("space"), QStringLiteral("Tab"), QStringLiteral("Tab"),
               QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Return")});
    ASSERT_TRUE(ProcessUntil([] { return FindWindow(QStringLiteral("Optionen")).isEmpty(); }, 5s));

    // Switched again and confirmed with Enter on the check box: on only if Abbruch left it off.
    ASSERT_FALSE(OpenOptions().isEmpty());
    PressKeys({QStringLiteral("Tab"), QStringLiteral("space"), QStringLiteral("Return")});
    ASSERT_TRUE(ProcessUntil([] { return FindWindow(QStringLiteral("Optionen")).isEmpty(); }, 5s));

    EndFirst();
    EXPECT_NE(UserHive().find("\"DeleteAfterEncrypt\"=dword:00000001"), std::string::npos) << UserHive();
}

// The desktop entry's StartupWMClass is what lets a dock tie the window to the entry it started from.
TEST_F(TProgramOnDesktop, WindowClassIsTheOneTheDesktopEntryNames)
{
    const char* Data = std::getenv("KELBRAXO_TEST_DATA");
    ASSERT_NE(Data, nullptr);
    const std::string Entry =
        ReadFileBytes(std::filesystem::path(Data) / ".." / ".." / "packaging" / "io.github.kelbraxo.Kelbraxo.desktop");
    const std::string Key = "\nStartupWMClass=";
    const auto At = Entry.find(Key);
    ASSERT_NE(At, std::string::npos) << "the desktop entry names no window class";
    const std::string Named = Entry.substr(At + Key.size(), Entry.find('\n', At + 1) - At - Key.size());

    StartProgram(First, {});
    const QString Main = WaitForWindow(QStringLiteral("Kelbraxo 1.0"));
    ASSERT_FALSE(Main.isEmpty());
    // WM_CLASS holds the instance name, then the class: "kelbraxo", "Kelbraxo".
    const QString Class = Property(Main, QStringLiteral("WM_CLASS")).section(QLatin1Char('"'), -1).trimmed();
    EXPECT_EQ(Class.toStdString(), Named) << Property(Main, QStringLiteral("WM_CLASS")).toStdString();
    EndFirst();
}

// Where a window's client area settles once the window manager and the program have placed it: the
// same for a second on end (a loaded machine may deliver the program's last fit late).
QRect SettledRect(const QString& Window)
{
    QRect Last = ScreenRect(Window);
    for (int Check = 0, Same = 0; Check < 100 && Same < 5; ++Check) {
        ProcessUntil([] { return false; }, 200ms);
        const QRect Now = ScreenRect(Window);
        Same = Now == Last ? Same + 1 : 0;
        Last = Now;
    }
    return Last;
}

TEST_F(TProgramOnDesktop, WindowReopensWhereTheWindowManagerClosedIt)
{
    // At a scale factor of 2 the window manager's one-pixel border is half a pixel of the program's, which
    // its coordinates cannot hold: the first restore may round by that one pixel, never more, and from
    // there the window stays.
    struct TScale
    {
        const char* Factor;
        int FirstRounding; // device pixels
    };
    for (const TScale& Scale : {TScale{"1", 0}, TScale{"2", 1}}) {
        SCOPED_TRACE(std::string("scale factor ") + Scale.Factor);
        const TScopedEnv ScaleFactor("QT_SCALE_FACTOR", Scale.Factor);
        QRect Previous;
        for (int Start = 1; Start <= 5; ++Start) {
            SCOPED_TRACE("start " + std::to_string(Start));
            StartProgram(First, {});
            const QString Main = WaitForWindow(QStringLiteral("Kelbraxo 1.0"));
            ASSERT_FALSE(Main.isEmpty());
            ASSERT_TRUE(ProcessUntil([&] { return ActiveWindow() == Main; }, 5s));
            const QRect Rect = SettledRect(Main);
            const int Allowed = Start == 2 ? Scale.FirstRounding : 0;
            if (Start > 1) {
                EXPECT_EQ(Rect.size(), Previous.size());
                EXPECT_LE((Rect.topLeft() - Previous.topLeft()).manhattanLength(), Allowed)
                    << "moved from " << Previous.x() << "," << Previous.y() << " to " << Rect.x() << "," << Rect.y();
            }
            Previous = Rect;
            // The window manager's close (openbox binds it to Alt+F4).
            PressKeys({QStringLiteral("alt+F4")});
            ASSERT_TRUE(ProcessUntil([this] { return First.state() == QProcess::NotRunning; }, 10s));
            EXPECT_EQ(First.exitCode(), 0);
        }
    }
}

TEST_F(TProgramOnDesktop, LaterStartRestoresAndActivatesAMinimisedWindow)
{
    StartProgram(First, {});
    const QString Main = WaitForWindow(QStringLiteral("Kelbraxo 1.0"));
    ASSERT_FALSE(Main.isEmpty());
    Minimise(Main);
    StartAgain();
    EXPECT_TRUE(ProcessUntil([&] { return !IsMinimised(Main); }, 5s));
    EXPECT_TRUE(ProcessUntil([&] { return ActiveWindow() == Main; }, 5s));

    // The file dialog behind the page's button (bottom left) has its own title, in German like the rest.
    const QString Dialog = ClickFor(Main, QPoint(60, ClientSize(Main).height() - 20), QStringLiteral("Öffnen"));
    ASSERT_FALSE(Dialog.isEmpty()) << "no file dialog titled \"Öffnen\"";
    EXPECT_EQ(Property(Dialog, QStringLiteral("_NET_WM_NAME")), QStringLiteral("Öffnen"));
    EXPECT_TRUE(ProcessUntil([&] { return ActiveWindow() == Dialog; }, 5s));
    PressKeys({QStringLiteral("Escape")});
    ASSERT_TRUE(ProcessUntil([] { return FindWindow(QStringLiteral("Öffnen")).isEmpty(); }, 5s));
    EndFirst();
}

// The folders browsed in the file dialog stay out of every file: the program's only settings are its hive.
TEST_F(TProgramOnDesktop, FileDialogLeavesNoSettingsOfItsOwn)
{
    StartProgram(First, {});
    const QString Main = WaitForWindow(QStringLiteral("Kelbraxo 1.0"));
    ASSERT_FALSE(Main.isEmpty());
    const QString Dialog = ClickFor(Main, QPoint(60, ClientSize(Main).height() - 20), QStringLiteral("Öffnen"));
    ASSERT_FALSE(Dialog.isEmpty()) << "no file dialog titled \"Öffnen\"";
    EXPECT_TRUE(ProcessUntil([&] { return ActiveWindow() == Dialog; }, 5s));
    // Into the folder of the notes, as a person types it, then away again.
    Xdotool({QStringLiteral("type"), QString::fromStdString(Files.Path().string()) + QStringLiteral("/")});
    PressKeys({QStringLiteral("Return")});
    // The first Escape may only close the name completer's list.
    for (int Attempt = 0; Attempt < 3 && !FindWindow(QStringLiteral("Öffnen")).isEmpty(); ++Attempt)
        PressKeys({QStringLiteral("Escape")});
    ASSERT_TRUE(ProcessUntil([] { return FindWindow(QStringLiteral("Öffnen")).isEmpty(); }, 5s));
    EndFirst();

    std::vector<std::string> Written;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Session.Hive().UserConfig()))
        if (!Entry.is_directory())
            Written.push_back(Entry.path().lexically_relative(Session.Hive().UserConfig()).string());
    std::sort(Written.begin(), Written.end());
    EXPECT_EQ(Written, (std::vector<std::string>{"kelbraxo/registry.reg", "kelbraxo/registry.reg.lock"}));
}

} // namespace
