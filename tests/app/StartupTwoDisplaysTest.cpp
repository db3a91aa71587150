// The real program on two displays of one user, who shares one runtime folder between them: each
// display gets a window of its own, and a later start reaches the window of its own display. The
// displays are two X servers, or two Wayland compositors (sway) when KELBRAXO_DISPLAY_VARIABLE names
// WAYLAND_DISPLAY.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "StartupSupport.h"
#include "platform/instance/InstancePeer.h"

namespace {

using namespace std::chrono_literals;

// The display the test itself runs on, and the other one that its runner started first.
struct TDisplays
{
    QString Variable = qEnvironmentVariable("KELBRAXO_DISPLAY_VARIABLE", QStringLiteral("DISPLAY"));
    QString Own = qEnvironmentVariable(Variable.toLatin1().constData());
    QString Other = qEnvironmentVariable("KELBRAXO_OTHER_DISPLAY");
    // Where each compositor answers swaymsg, on Wayland.
    QString OwnCompositor = qEnvironmentVariable("SWAYSOCK");
    QString OtherCompositor = qEnvironmentVariable("KELBRAXO_OTHER_SWAYSOCK");

    bool OnWayland() const { return Variable == QStringLiteral("WAYLAND_DISPLAY"); }
};

// The window socket of the session on Display.
std::filesystem::path EndpointOn(const TDesktopSession& Session, const TDisplays& Displays, const QString& Display)
{
    const TScopedEnv On(Displays.Variable.toStdString(), Display.toStdString());
    return Session.Endpoint();
}

void CollectTitles(const QJsonObject& Node, QStringList& Into)
{
    if (Node.contains(QStringLiteral("app_id")) && Node.value(QStringLiteral("visible")).toBool())
        Into << Node.value(QStringLiteral("name")).toString();
    for (const char* Children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue Child : Node.value(QString::fromLatin1(Children)).toArray())
            CollectTitles(Child.toObject(), Into);
    }
}

// The titles of the shown windows on Display whose title begins with the product's name.
QString WindowsOn(const TDisplays& Displays, const QString& Display)
{
    QProcess Tool;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    if (Displays.OnWayland()) {
        Env.insert(QStringLiteral("SWAYSOCK"),
                   Display == Displays.Own ? Displays.OwnCompositor : Displays.OtherCompositor);
        Tool.setProcessEnvironment(Env);
        Tool.start(QStringLiteral("swaymsg"), {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")});
    } else {
        Env.insert(QStringLiteral("DISPLAY"), Display);
        Tool.setProcessEnvironment(Env);
        Tool.start(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                    QStringLiteral("^Kelbraxo"), QStringLiteral("getwindowname"), QStringLiteral("%@")});
    }
    if (!Tool.waitForFinished(10000))
        return QString();
    const QByteArray Out = Tool.readAllStandardOutput();
    if (!Displays.OnWayland())
        return QString::fromUtf8(Out).trimmed();
    QStringList Titles;
    CollectTitles(QJsonDocument::fromJson(Out).object(), Titles);
    return Titles.filter(QRegularExpression(QStringLiteral("^Kelbraxo"))).join(QLatin1Char('\n'));
}

void StartOn(QProcess& Program, const TDisplays& Displays, const QString& Display, const QStringList& Arguments)
{
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    Env.remove(QStringLiteral("DISPLAY"));
    Env.insert(Displays.Variable, Display);
    Program.setProcessEnvironment(Env);
    StartProgram(Program, Arguments);
}

class TTwoDisplays : public testing::Test
{
protected:
    TDisplays Displays;
    TDesktopSession Session;
    QProcess First;
    QProcess Second;

    void SetUp() override
    {
        ASSERT_FALSE(Displays.Own.isEmpty());
        ASSERT_FALSE(Displays.Other.isEmpty()) << "the runner names the other display in KELBRAXO_OTHER_DISPLAY";
        ASSERT_NE(Displays.Own, Displays.Other);
    }

    void TearDown() override
    {
        for (QProcess* Program : {&First, &Second}) {
            if (Program->state() == QProcess::NotRunning)
                continue;
            kill(static_cast<pid_t>(Program->processId()), SIGTERM);
            if (!Program->waitForFinished(10000))
                Program->kill();
            Program->waitForFinished();
        }
    }

    // Waits until the window of Program on Display answers later starts; false when it ended first.
    bool Answers(QProcess& Program, const QString& Display)
    {
        const auto Endpoint = EndpointOn(Session, Displays, Display);
        return ProcessUntil(
                   [&] { return Program.state() == QProcess::NotRunning || PeerRequestTitle(Endpoint).has_value(); }) &&
               Program.state() == QProcess::Running;
    }
};

TEST_F(TTwoDisplays, EachDisplayGetsAWindowOfItsOwn)
{
    StartOn(First, Displays, Displays.Own, {});
    ASSERT_TRUE(Answers(First, Displays.Own));

    // A start on the other display, with a file: it opens its own window there instead of handing the
    // file to the window on the first display.
    StartOn(Second, Displays, Displays.Other, {QStringLiteral("/tmp/kelbraxo-none/a.vyk")});
    ASSERT_TRUE(Answers(Second, Displays.Other)) << "the start on the other display did not become a window";
    EXPECT_TRUE(
        ProcessUntil([&] { return WindowsOn(Displays, Displays.Other) == QStringLiteral("Kelbraxo 1.0"); }, 15s))
        << WindowsOn(Displays, Displays.Other).toStdString();
    EXPECT_EQ(WindowsOn(Displays, Displays.Own), QStringLiteral("Kelbraxo 1.0")) << "one window on each display";
    EXPECT_NE(EndpointOn(Session, Displays, Displays.Own), EndpointOn(Session, Displays, Displays.Other));

    // Later starts on either display still reach the window of their own display and end.
    for (const QString& Display : {Displays.Own, Displays.Other}) {
        SCOPED_TRACE(Display.toStdString());
        QProcess Later;
        StartOn(Later, Displays, Display, {});
        ASSERT_TRUE(ProcessUntil([&] { return Later.state() == QProcess::NotRunning; }));
        EXPECT_EQ(Later.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(Later.exitCode(), 0);
    }
    EXPECT_EQ(First.state(), QProcess::Running);
    EXPECT_EQ(Second.state(), QProcess::Running);
}

} // namespace
