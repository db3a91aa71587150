// The real program natively on a Wayland compositor (sway, headless), tried as a person does it: keys
// from a virtual keyboard (wtype), the compositor's own close request and focus, and later starts.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSize>
#include <QString>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "StartupSupport.h"
#include "crypto/Container.h"
#include "platform/desktop/QtString.h"
#include "platform/instance/InstancePeer.h"

namespace {

using namespace std::chrono_literals;

QByteArray Run(const QString& Program, const QStringList& Arguments)
{
    QProcess Tool;
    Tool.start(Program, Arguments);
    if (!Tool.waitForFinished(10000))
        return QByteArray();
    return Tool.readAllStandardOutput();
}

// A window as the compositor lists it.
struct TShownWindow
{
    QString Title;
    bool Focused = false;
    QSize Size; // of its surface, frame drawn by the program included
};

void Collect(const QJsonObject& Node, std::vector<TShownWindow>& Into)
{
    if (Node.contains(QStringLiteral("app_id")) && Node.value(QStringLiteral("visible")).toBool()) {
        const QJsonObject Rect = Node.value(QStringLiteral("window_rect")).toObject();
        Into.push_back(
            {Node.value(QStringLiteral("name")).toString(), Node.value(QStringLiteral("focused")).toBool(),
             QSize(Rect.value(QStringLiteral("width")).toInt(), Rect.value(QStringLiteral("height")).toInt())});
    }
    for (const char* Children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue Child : Node.value(QString::fromLatin1(Children)).toArray())
            Collect(Child.toObject(), Into);
    }
}

std::vector<TShownWindow> ShownWindows()
{
    std::vector<TShownWindow> Windows;
    Collect(QJsonDocument::fromJson(Run(QStringLiteral("swaymsg"),
                                        {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")}))
                .object(),
            Windows);
    return Windows;
}

std::optional<TShownWindow> Shown(const QString& Title)
{
    for (const TShownWindow& Window : ShownWindows()) {
        if (Window.Title == Title)
            return Window;
    }
    return std::nullopt;
}

// What the compositor shows, for a failure's message: each window's title, the focused one marked.
QString Titles()
{
    QStringList Listed;
    for (const TShownWindow& Window : ShownWindows())
        Listed << (Window.Focused ? QStringLiteral("*") : QString()) + Window.Title;
    return Listed.join(QStringLiteral(", "));
}

bool WaitUntil(const std::function<bool()>& Done)
{
    return ProcessUntil(Done, 15s);
}

bool Focused(const QString& Title)
{
    const auto Window = Shown(Title);
    return Window && Window->Focused;
}

// Keys as a virtual keyboard sends them to the focused window. A key sent right as the virtual keyboard
// announces its layout can get lost, so it waits a moment first, and between the keys as a person does.
void Type(const QStringList& Arguments)
{
    Run(QStringLiteral("wtype"),
        QStringList{QStringLiteral("-s"), QStringLiteral("100"), QStringLiteral("-d"), QStringLiteral("30")} +
            Arguments);
    ProcessUntil([] { return false; }, 100ms);
}

void Sway(const QString& Command)
{
    Run(QStringLiteral("swaymsg"), {Command});
}

const QString MainTitle = QStringLiteral("Kelbraxo 1.0");
const QString PromptTitle = QStringLiteral("Eingabe");

class TProgramOnWayland : public testing::Test
{
protected:
    TDesktopSession Session;
    TTempDir Files;
    QProcess First;

    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty()) << "needs a Wayland compositor";
        const auto Plain = Files.WriteFile("notiz.txt", "Erste Zeile\n");
        ASSERT_GT(EncryptFileToContainer(FromQString(QString::fromStdString(Plain.string())),
                                         FromQString(QString::fromStdString(ContainerPath().toStdString())), u"pw", {}),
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

    void StartFirst()
    {
        StartProgram(First, {});
        ASSERT_TRUE(WaitUntil([&] { return First.state() == QProcess::NotRunning || Shown(MainTitle).has_value(); }));
        ASSERT_EQ(First.state(), QProcess::Running);
        ASSERT_TRUE(WaitUntil([&] { return PeerRequestTitle(Session.Endpoint()).has_value(); }));
    }

    // Ends the first instance as a logout does; it saves its settings on the way out.
    void EndFirst()
    {
        kill(static_cast<pid_t>(First.processId()), SIGTERM);
        ASSERT_TRUE(ProcessUntil([this] { return First.state() == QProcess::NotRunning; }));
        EXPECT_EQ(First.exitCode(), 0);
    }

    // The restored size that the program stored at its last exit.
    QSize StoredSize() const
    {
        const std::string Hive = ReadFileBytes(Session.Hive().UserHiveFile());
        const auto Value = [&](const std::string& Name) {
            const auto At = Hive.find("\"" + Name + "\"=dword:");
            return At == std::string::npos
                       ? 0
                       : static_cast<int32_t>(std::stoul(Hive.substr(At + Name.size() + 9, 8), nullptr, 16));
        };
        return QSize(Value("WinNormPosRight") - Value("WinNormPosLeft"),
                     Value("WinNormPosBottom") - Value("WinNormPosTop"));
    }
};

// The prompt for a handed-over container takes the keys, and whatever reaches the main window meanwhile
// (the compositor may focus it, or ask it to close) cancels the prompt instead of being lost; the later
// start ends once the prompt is answered.
TEST_F(TProgramOnWayland, HandedOverPromptIsAnsweredByWhatReachesEitherWindow)
{
    const struct
    {
        const char* Name;
        std::function<void()> Answer;
    } Cases[] = {
        {"password typed into the prompt",
         [] {
             Type({QStringLiteral("pw"), QStringLiteral("-k"), QStringLiteral("Return")});
         }},
        {"Escape in the prompt",
         [] {
             Type({QStringLiteral("-k"), QStringLiteral("Escape")});
         }},
        // sway marks a window that asks for the focus urgent instead of focusing it, so the main window
        // keeps the keyboard here, as on a desktop where the prompt cannot take it back.
        {"Escape on the main window",
         [] {
             Sway(QStringLiteral("[title=\"^Kelbraxo 1.0$\"] focus"));
             ASSERT_TRUE(WaitUntil([] { return Focused(MainTitle); })) << Titles().toStdString();
             Type({QStringLiteral("-k"), QStringLiteral("Escape")});
         }},
        {"the main window's close box", [] { Sway(QStringLiteral("[title=\"^Kelbraxo 1.0$\"] kill")); }},
    };
    StartFirst();
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        QProcess Second;
        StartProgram(Second, {ContainerPath()});
        ASSERT_TRUE(WaitUntil([] { return Focused(PromptTitle); })) << "typing goes to the prompt";
        Case.Answer();
        EXPECT_TRUE(WaitUntil([&] { return Second.state() == QProcess::NotRunning; }));
        EXPECT_EQ(Second.exitCode(), 0);
        EXPECT_TRUE(WaitUntil([] { return !Shown(PromptTitle).has_value(); }));
        EXPECT_TRUE(Shown(MainTitle).has_value()) << "the window stays";
        EXPECT_EQ(First.state(), QProcess::Running);
    }
    EndFirst();
}

// The frame that the program draws itself here must not come out of the window's size at each start.
TEST_F(TProgramOnWayland, SizeSurvivesRestarts)
{
    const struct
    {
        const char* Name;
        const char* Stored; // placement values under the application key; none: the designed size
        QSize Expected;     // empty: as stored by the first start
    } Cases[] = {
        {"designed size", nullptr, QSize()},
        {"stored size",
         "\"WinNormPosLeft\"=dword:00000064\n\"WinNormPosTop\"=dword:00000032\n"
         "\"WinNormPosRight\"=dword:00000320\n\"WinNormPosBottom\"=dword:00000258\n",
         QSize(700, 550)},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::filesystem::remove(Session.Hive().UserHiveFile());
        if (Case.Stored != nullptr)
            Session.Hive().WriteUserHive("Windows Registry Editor Version 5.00\n\n"
                                         "[HKEY_CURRENT_USER\\Software\\Brelmacore\\Kelbraxo\\1.0]\n" +
                                         std::string(Case.Stored));
        QSize Expected = Case.Expected;
        for (int Start = 1; Start <= 3; ++Start) {
            SCOPED_TRACE(Start);
            StartFirst();
            EXPECT_TRUE(WaitUntil([] {
                const auto Main = Shown(MainTitle);
                return Main && Main->Size.isValid();
            }));
            EndFirst();
            if (!Expected.isValid())
                Expected = StoredSize();
            EXPECT_EQ(StoredSize(), Expected);
        }
        EXPECT_GT(Expected.width(), 300);
        EXPECT_GT(Expected.height(), 200);
        if (Case.Stored != nullptr) {
            const std::string Hive = ReadFileBytes(Session.Hive().UserHiveFile());
            EXPECT_NE(Hive.find("\"WinNormPosLeft\"=dword:00000064"), std::string::npos)
                << "the stored position stays for a session on X11";
        }
    }
}

} // namespace
