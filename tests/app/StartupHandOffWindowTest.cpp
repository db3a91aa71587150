/*
 * Checks that a second start which hands a path to a running window stays alive until that window
 * has finished with it. The fixture plays the running instance inside the test process: it holds
 * the instance lock, shows a real main window and serves it on the session's socket. The test then
 * starts the real program, which reaches the window's copy-data handler through that socket. A
 * dialog driver answers the password prompt meanwhile, and the window's memo and label are
 * compared once the second process has ended.
 */
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include "DialogDriver.h"
#include "StartupSupport.h"
#include "app/VYKMain.h"
#include "app/VYKVariables.h"
#include "crypto/Container.h"
#include "platform/desktop/QtString.h"
#include "platform/instance/InstanceLock.h"
#include "platform/instance/InstancePeer.h"

namespace {

String ToString(const std::filesystem::path& Path)
{
    return FromQString(QString::fromStdString(Path.string()));
}

// The running instance is this test's own main window, served to later starts as the program serves
// it; the second start is the real program, started with a path.
class THandOffToWindow : public testing::Test
{
protected:
    // Must stay the first member: it points XDG_RUNTIME_DIR at a fresh folder before the lock
    // below is taken, and the second start inherits that setting.
    TDesktopSession Session;
    TTempDir Files;
    TInstanceLock Lock{InstanceName()};
    std::unique_ptr<TMainForm> Main;
    std::unique_ptr<TInstancePeerServer> Server;
    QProcess Second;

    void SetUp() override
    {
        ASSERT_TRUE(Lock.Held());
        CurrentPassword.clear();
        ApplicationTitle = u"Kelbraxo 1.0";
        Main = std::make_unique<TMainForm>();
        Main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
        TInstancePeerHandlers Handlers;
        Handlers.OnTitle = [this] { return FromQString(Main->windowTitle()); };
        Handlers.OnShow = [this](const std::string&) { Main->show(); };
        // Runs the window's own handling inside the server's callback, password prompt included,
        // so the callback returns only when the path has been dealt with.
        Handlers.OnCopyData = [this](const COPYDATASTRUCT& Data) { Main->WMCopyData(Data); };
        Server = std::make_unique<TInstancePeerServer>(std::move(Handlers));
        ASSERT_TRUE(Server->Listen(Session.Endpoint()));

        // Only geheim.plain and geheim.vyk are written here; geheim.txt, which the test hands
        // over, is just a path beside the container.
        const auto Plain = Files.WriteFile("geheim.plain", "Erste Zeile\nZweite Zeile\n");
        ASSERT_GT(EncryptFileToContainer(ToString(Plain), ToString(Files / "geheim.vyk"), u"pw", {}), 0);
    }

    void TearDown() override
    {
        // The server goes first because its handlers dereference Main.
        Server.reset();
        Main.reset();
        CurrentPassword.clear();
    }

    QString Memo2() const { return Main->findChild<QPlainTextEdit*>(QStringLiteral("Memo2"))->toPlainText(); }
    QString Label2() const { return Main->findChild<QLabel*>(QStringLiteral("Label2"))->text(); }
};

TEST_F(THandOffToWindow, SecondStartEndsOnlyAfterTheRunningWindowHasDealtWithThePath)
{
    enum class TPrompt { prNone, prOk, prCancel };
    struct TCase
    {
        const char* Name;
        const char* HandedOver; // inside the files folder
        TPrompt Prompt;
        QString MemoAfter;
        QString Label2After;
    };
    // The cases share one window, so order matters: the cancelled prompt meets the text decrypted
    // by the first case, and its empty MemoAfter requires that text to be gone.
    const TCase Cases[] = {
        {"text file with its container beside it", "geheim.txt", TPrompt::prOk,
         QStringLiteral("Erste Zeile\nZweite Zeile"), QStringLiteral("Dateiinhalt (geheim.vyk):")},
        {"the container itself, prompt cancelled", "geheim.vyk", TPrompt::prCancel, QString(),
         QStringLiteral("Dateiinhalt:")},
        {"no container of that name", "fehlt.txt", TPrompt::prNone, QString(), QString()},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const QString Label2Before = Label2();
        TDialogDriver Driver;
        bool SecondWaitedDuringPrompt = false;
        if (Case.Prompt != TPrompt::prNone) {
            Driver.Expect(QStringLiteral("InputForm"), [&](QWidget* Window) {
                // Sampled before the prompt is answered, since afterwards the second start may end
                // at any time.
                SecondWaitedDuringPrompt = Second.state() == QProcess::Running;
                if (Case.Prompt == TPrompt::prOk)
                    TypePassword(QStringLiteral("pw"))(Window);
                else
                    EndPrompt(Window, TAnswer::anAbbruchButton);
            });
        }
        QString MemoWhenSecondEnded;
        StartProgram(Second, {QString::fromStdString((Files / Case.HandedOver).string())});
        ASSERT_TRUE(ProcessUntil([&] {
            if (Second.state() != QProcess::NotRunning)
                return false;
            // Read in the same pass that first sees the process ended, so text arriving later
            // can't satisfy the check.
            MemoWhenSecondEnded = Memo2();
            return true;
        }));
        EXPECT_EQ(Second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(Second.exitCode(), 0);
        EXPECT_TRUE(Driver.AllStepsTaken());
        EXPECT_TRUE(Driver.Unexpected.isEmpty());
        EXPECT_TRUE(Driver.Messages.isEmpty());
        // With no prompt expected, the label must keep what the previous case left; MemoAfter and
        // Label2After are not read.
        if (Case.Prompt == TPrompt::prNone) {
            EXPECT_EQ(Label2(), Label2Before);
            continue;
        }
        EXPECT_TRUE(SecondWaitedDuringPrompt);
        // Trimming drops the newline that ends the encrypted text, which MemoAfter omits.
        EXPECT_EQ(MemoWhenSecondEnded.trimmed(), Case.MemoAfter);
        EXPECT_EQ(Label2(), Case.Label2After);
    }
}

} // namespace
