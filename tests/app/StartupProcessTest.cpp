#include <QLocalServer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "StartupSupport.h"
#include "platform/desktop/QtString.h"
#include "platform/instance/InstanceLock.h"
#include "platform/instance/InstancePeer.h"

namespace {

using namespace std::chrono_literals;

std::string Utf16Bytes(const QString& Text)
{
    const std::u16string Units = FromQString(Text) + u'\0';
    return std::string(reinterpret_cast<const char*>(Units.data()), Units.size() * 2);
}

// This test process plays the running instance: it holds the lock and serves a window with a given
// title, recording what a second start asks of it.
class TPlayedFirstInstance : public testing::Test
{
protected:
    TDesktopSession Session;
    TInstanceLock Lock{InstanceName()};
    String Title = u"Kelbraxo 1.0";
    int ShowRequests = 0;
    std::string LastToken;
    int HandOffs = 0;
    COPYDATASTRUCT LastRecord;
    std::string LastBytes;
    bool SenderWaitedForHandler = false;
    QProcess Second;
    std::unique_ptr<TInstancePeerServer> Server;

    void SetUp() override
    {
        ASSERT_TRUE(Lock.Held());
        TInstancePeerHandlers Handlers;
        Handlers.OnTitle = [this] { return Title; };
        Handlers.OnShow = [this](const std::string& Token) {
            ++ShowRequests;
            LastToken = Token;
        };
        Handlers.OnCopyData = [this](const COPYDATASTRUCT& Data) {
            ++HandOffs;
            LastRecord = Data;
            LastBytes.assign(static_cast<const char*>(Data.lpData), Data.cbData);
            // Stand in for the prompt and the decryption: the sender must still be waiting afterwards.
            for (int Round = 0; Round < 30; ++Round) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                std::this_thread::sleep_for(10ms);
            }
            SenderWaitedForHandler = Second.state() == QProcess::Running;
        };
        Server = std::make_unique<TInstancePeerServer>(std::move(Handlers));
        ASSERT_TRUE(Server->Listen(Session.Endpoint()));
    }

    // Runs a second start to its end and returns its exit code.
    int RunSecond(const QStringList& Arguments)
    {
        StartProgram(Second, Arguments);
        EXPECT_TRUE(ProcessUntil([this] { return Second.state() == QProcess::NotRunning; }));
        return Second.exitStatus() == QProcess::NormalExit ? Second.exitCode() : -1;
    }
};

TEST_F(TPlayedFirstInstance, SecondStartBringsTheWindowForwardAndHandsOverItsPath)
{
    // The running window has a working folder of its own: a relative path arrives completed by the
    // second start's folder.
    const TTempDir Here;
    const QString HereFolder = QString::fromStdString(Here.Path().string());
    struct TCase
    {
        const char* Name;
        QString Path;
        uint32_t ExpectedSize;
        QString Expected;
    };
    const TCase Cases[] = {
        {"ten characters", QStringLiteral("/tmp/a.txt"), 22, QStringLiteral("/tmp/a.txt")},
        {"beyond ASCII", QStringLiteral("/tmp/Grüße €.vyk"), (16 + 1) * 2, QStringLiteral("/tmp/Grüße €.vyk")},
        {"255 characters", QStringLiteral("/") + QString(254, QLatin1Char('n')), 512,
         QStringLiteral("/") + QString(254, QLatin1Char('n'))},
        {"relative", QStringLiteral("notizen/a.vyk"), uint32_t((HereFolder.size() + 15) * 2),
         HereFolder + QStringLiteral("/notizen/a.vyk")},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        ShowRequests = HandOffs = 0;
        SenderWaitedForHandler = false;
        Second.setWorkingDirectory(HereFolder);
        EXPECT_EQ(RunSecond({Case.Path}), 0);
        EXPECT_EQ(ShowRequests, 1);
        ASSERT_EQ(HandOffs, 1);
        EXPECT_EQ(LastRecord.dwData, 0u);
        EXPECT_EQ(LastRecord.cbData, Case.ExpectedSize);
        EXPECT_EQ(LastBytes, Utf16Bytes(Case.Expected)) << "the path with its terminating null";
        EXPECT_TRUE(SenderWaitedForHandler) << "the second start ended before the hand-off was dealt with";
    }
}

TEST_F(TPlayedFirstInstance, SecondStartWithoutAPathToHandOverOnlyBringsTheWindowForward)
{
    struct TCase
    {
        const char* Name;
        QStringList Arguments;
    };
    const TCase Cases[] = {
        {"no argument", {}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        ShowRequests = HandOffs = 0;
        EXPECT_EQ(RunSecond(Case.Arguments), 0);
        EXPECT_EQ(ShowRequests, 1);
        EXPECT_EQ(HandOffs, 0);
    }
}

// Launched by a Wayland desktop, the later start hands the running window its activation token, which
// the window needs to come forward.
TEST_F(TPlayedFirstInstance, SecondStartPassesItsActivationTokenToTheWindow)
{
    const struct
    {
        const char* Name;
        const char* Token; // nullptr: not set
        std::string Expected;
    } Cases[] = {
        {"launched with a token", "kde-token_42", "kde-token_42"},
        {"launched without", nullptr, ""},
        {"an empty token", "", ""},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        if (Case.Token != nullptr)
            Env.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QString::fromLatin1(Case.Token));
        Second.setProcessEnvironment(Env);
        ShowRequests = HandOffs = 0;
        LastToken = "left over";
        EXPECT_EQ(RunSecond({QStringLiteral("/tmp/a.vyk")}), 0);
        EXPECT_EQ(ShowRequests, 1);
        EXPECT_EQ(LastToken, Case.Expected);
        EXPECT_EQ(HandOffs, 1);
    }
    Second.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
}

// A path that the window could not take (one it would cut to 255 characters could name another file, one
// that is not UTF-8 would reach it as another name) is not sent; the second start says why and fails.
TEST_F(TPlayedFirstInstance, SecondStartSaysWhyItCannotHandItsPathOver)
{
    const struct
    {
        const char* Name;
        std::string Argument;
        const char* Said;
    } Cases[] = {
        {"256 characters", "/" + std::string(255, 'n'), "longer than 255 characters"},
        {"256 characters once completed", std::string(250, 'n') + ".vyk", "longer than 255 characters"},
        {"not UTF-8",
         "/tmp/Gr\xFC\xDF"
         "e.vyk",
         "not valid UTF-8"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        ShowRequests = HandOffs = 0;
        int Errors[2];
        ASSERT_EQ(::pipe(Errors), 0);
        const pid_t Child = ::fork();
        ASSERT_GE(Child, 0);
        if (Child == 0) {
            ::dup2(Errors[1], STDERR_FILENO);
            ::execl(KELBRAXO_PROGRAM, "kelbraxo", Case.Argument.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(Errors[1]);
        int Status = 0;
        EXPECT_TRUE(ProcessUntil([&] { return ::waitpid(Child, &Status, WNOHANG) == Child; }));
        std::string Said;
        char Buffer[512];
        for (ssize_t Got; (Got = ::read(Errors[0], Buffer, sizeof Buffer)) > 0;)
            Said.append(Buffer, static_cast<size_t>(Got));
        ::close(Errors[0]);
        EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 1) << Status;
        EXPECT_NE(Said.find(Case.Said), std::string::npos) << Said;
        EXPECT_NE(Said.find("the file was not opened"), std::string::npos) << Said;
        EXPECT_EQ(ShowRequests, 1) << "the window still comes forward";
        EXPECT_EQ(HandOffs, 0);
    }
}

// As every command does: the answer on standard output and status 0, with no window and no word to the
// running one.
TEST_F(TPlayedFirstInstance, HelpAndVersionAnswerOnTheTerminal)
{
    struct TCase
    {
        const char* Argument;
        QString Expected; // the start of standard output
    };
    const TCase Cases[] = {
        {"--help", QStringLiteral("Usage: kelbraxo [FILE]\n")},
        {"-h", QStringLiteral("Usage: kelbraxo [FILE]\n")},
        {"--version", QStringLiteral("kelbraxo 1.0\n")},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Argument);
        ShowRequests = HandOffs = 0;
        EXPECT_EQ(RunSecond({QString::fromLatin1(Case.Argument)}), 0);
        const QString Out = QString::fromUtf8(Second.readAllStandardOutput());
        EXPECT_TRUE(Out.startsWith(Case.Expected)) << Out.toStdString();
        EXPECT_EQ(ShowRequests, 0);
        EXPECT_EQ(HandOffs, 0);
    }
}

TEST_F(TPlayedFirstInstance, WindowWhoseTitleDoesNotBeginWithTheProductIsLeftAlone)
{
    for (const String& Other : {String(u"kelbraxo 1.0"), String(u"Notes"), String()}) {
        SCOPED_TRACE(ToQString(Other).toStdString());
        Title = Other;
        ShowRequests = HandOffs = 0;
        EXPECT_EQ(RunSecond({QStringLiteral("/tmp/a.txt")}), 0);
        EXPECT_EQ(ShowRequests, 0);
        EXPECT_EQ(HandOffs, 0);
    }
}

// The instance lock is held, but nothing answers at its socket: the second start must say so and fail
// instead of ending as if its file had been handed over.
TEST(TUnansweredStart, SecondStartSaysThatNoWindowAnswered)
{
    enum class TSocket { skMissing, skFolder, skNeverAccepts };
    const struct
    {
        const char* Name;
        TSocket Socket;
        QStringList Arguments;
    } Cases[] = {
        {"no socket, with a file", TSocket::skMissing, {QStringLiteral("/tmp/a.vyk")}},
        {"no socket, without a file", TSocket::skMissing, {}},
        {"a folder in the socket's place", TSocket::skFolder, {QStringLiteral("/tmp/a.vyk")}},
        {"a server that never accepts", TSocket::skNeverAccepts, {QStringLiteral("/tmp/a.vyk")}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TDesktopSession Session;
        TInstanceLock Lock{InstanceName()};
        ASSERT_TRUE(Lock.Held());
        const auto Endpoint = Session.Endpoint();
        QLocalServer Mute;
        if (Case.Socket == TSocket::skFolder)
            std::filesystem::create_directory(Endpoint);
        if (Case.Socket == TSocket::skNeverAccepts) {
            // No events are served here, so its connections are never accepted.
            ASSERT_TRUE(Mute.listen(QString::fromStdString(Endpoint.string())));
        }

        QProcess Second;
        Second.setProgram(QStringLiteral(KELBRAXO_PROGRAM));
        Second.setArguments(Case.Arguments);
        Second.start();
        ASSERT_TRUE(Second.waitForFinished(30000));
        EXPECT_EQ(Second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(Second.exitCode(), 1);
        const QString Said = QString::fromUtf8(Second.readAllStandardError());
        EXPECT_TRUE(Said.contains(QStringLiteral("the running window did not answer"))) << Said.toStdString();
        EXPECT_EQ(Said.contains(QStringLiteral("the file was not opened")), !Case.Arguments.isEmpty());
    }
}

// The real program on both sides.
class TTwoPrograms : public testing::Test
{
protected:
    TDesktopSession Session;
    QProcess First;

    void TearDown() override
    {
        if (First.state() != QProcess::NotRunning) {
            First.kill();
            First.waitForFinished();
        }
    }

    // Starts the first instance and waits until its window answers later starts.
    void StartFirst()
    {
        StartProgram(First, {});
        const auto Endpoint = Session.Endpoint();
        ASSERT_TRUE(ProcessUntil([&] {
            if (First.state() == QProcess::NotRunning)
                return true;
            const auto Title = PeerRequestTitle(Endpoint);
            return Title.has_value();
        }));
        ASSERT_EQ(First.state(), QProcess::Running);
        EXPECT_EQ(PeerRequestTitle(Endpoint), String(u"Kelbraxo 1.0"));
    }

    // Ends the first instance as a logout would; it keeps its settings on the way out.
    int EndFirst()
    {
        kill(static_cast<pid_t>(First.processId()), SIGTERM);
        EXPECT_TRUE(ProcessUntil([this] { return First.state() == QProcess::NotRunning; }));
        return First.exitStatus() == QProcess::NormalExit ? First.exitCode() : -1;
    }

    std::filesystem::path UserHive() const { return Session.Hive().UserConfig() / "kelbraxo" / "registry.reg"; }
};

// Started under nohup, the window keeps running when its terminal hangs up; a logout's SIGTERM still ends it.
TEST_F(TTwoPrograms, AHangUpIgnoredAtStartStaysIgnored)
{
    First.setChildProcessModifier([] { signal(SIGHUP, SIG_IGN); });
    StartFirst();
    kill(static_cast<pid_t>(First.processId()), SIGHUP);
    EXPECT_FALSE(First.waitForFinished(1000));
    EXPECT_EQ(First.state(), QProcess::Running);
    EXPECT_EQ(EndFirst(), 0);
}

TEST_F(TTwoPrograms, SecondStartWithoutArgumentEndsAtOnceAndLeavesTheFirstRunning)
{
    StartFirst();
    QProcess Second;
    StartProgram(Second, {});
    ASSERT_TRUE(ProcessUntil([&] { return Second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(Second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Second.exitCode(), 0);
    EXPECT_EQ(First.state(), QProcess::Running);
    EXPECT_EQ(EndFirst(), 0);

    // Only the first instance wrote settings; the lock went with it, so a new start is a first one again.
    EXPECT_NE(ReadFileBytes(UserHive()).find("\"DeleteAfterEncrypt\"=dword:00000000"), std::string::npos);
    StartFirst();
    EXPECT_EQ(EndFirst(), 0);
}

TEST_F(TTwoPrograms, DamagedSettingsKeepTheirDefaultsAndAreRepairedAtExit)
{
    struct TCase
    {
        const char* Name;
        const char* Stored;   // lines under the application key
        const char* Expected; // what the hive holds after the program has ended
    };
    const TCase Cases[] = {
        {"option of the wrong type", "[Options]\n\"DeleteAfterEncrypt\"=\"yes\"\n",
         "\"DeleteAfterEncrypt\"=dword:00000000"},
        {"any number but 0 is on", "[Options]\n\"DeleteAfterEncrypt\"=dword:ffffffff\n",
         "\"DeleteAfterEncrypt\"=dword:00000001"},
        {"option on survives", "[Options]\n\"DeleteAfterEncrypt\"=dword:00000001\n",
         "\"DeleteAfterEncrypt\"=dword:00000001"},
        {"a damaged option leaves the other as it was",
         "[Options]\n\"DeleteAfterEncrypt\"=\"yes\"\n\"UseSecondFormat\"=dword:00000001\n",
         "\"UseSecondFormat\"=dword:00000001"},
        {"negative placement flags", "\"WinFlags\"=dword:ffffffff\n", "\"WinFlags\"=dword:00000000"},
        {"placement of the wrong type", "\"WinShowCmd\"=\"normal\"\n", "\"WinShowCmd\"=dword:00000001"},
    };
    const std::string Key = "HKEY_CURRENT_USER\\Software\\Brelmacore\\Kelbraxo\\1.0";
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::string Stored = Case.Stored;
        const std::string Section = Stored.starts_with("[Options]") ? "[" + Key + "\\Options]" : "[" + Key + "]";
        if (Stored.starts_with("[Options]"))
            Stored.erase(0, std::string("[Options]\n").size());
        std::filesystem::create_directories(UserHive().parent_path());
        std::filesystem::remove(UserHive());
        {
            TTempDir Scratch;
            const auto Written =
                Scratch.WriteFile("hive.reg", "Windows Registry Editor Version 5.00\n\n" + Section + "\n" + Stored);
            std::filesystem::copy_file(Written, UserHive());
        }
        StartFirst();
        EXPECT_EQ(EndFirst(), 0);
        EXPECT_NE(ReadFileBytes(UserHive()).find(Case.Expected), std::string::npos) << ReadFileBytes(UserHive());
    }
}

} // namespace
