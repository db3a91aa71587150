#include <QAbstractEventDispatcher>
#include <QKeyEvent>

#include "MainFormRunFixture.h"

namespace {

std::string ContainerOf(QString Text)
{
    return Text.replace(QStringLiteral(".txt"), QStringLiteral(".vyk")).toStdString();
}

// Files follow each other at once: from Ok in the prompt to the end of the batch the window never sits
// waiting for events, and the files still go one after the other, in the list's order.
TEST_F(TMainFormRunTest, ABatchWaitsForNothingBetweenItsFiles)
{
    constexpr int Files = 30;
    QStringList Names;
    for (int I = 0; I < Files; ++I) {
        Names << QStringLiteral("n%1.txt").arg(I, 2, 10, QChar(u'0'));
        Dir.WriteFile(Names.last().toStdString(), "Notiz " + std::to_string(I));
    }
    int Waits = 0;
    bool Counting = false;
    QObject Listening; // ends the connection with the test
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &Listening,
                     [&] { Waits += Counting ? 1 : 0; });
    QList<int> Rows;
    QObject::connect(Control<QListWidget>("ListBox1"), &QListWidget::currentRowChanged, [&](int Row) {
        Rows << Row;
        if (Row >= 0) {
            const fs::path Earlier = Dir / ContainerOf(Names.value(Row - 1));
            EXPECT_TRUE(Row == 0 || fs::exists(Earlier)) << "the file before it is done";
        }
    });
    Driver->Expect(QStringLiteral("OpenDialog1"), ChooseFiles(ToQString(Dir.Path()), Names));
    Driver->Expect(QStringLiteral("InputForm"), TypePassword(QStringLiteral("pw")));
    Driver->Expect(QStringLiteral("InputForm"), [&](QWidget* Window) {
        Counting = true;
        TypePassword(QStringLiteral("pw"))(Window);
    });
    Click("Button1");
    Counting = false;

    for (const QString& Name : Names) {
        EXPECT_TRUE(fs::exists(Dir / ContainerOf(Name))) << Name.toStdString();
    }
    QList<int> Expected;
    for (int I = 0; I < Files; ++I) {
        Expected << I << -1;
    }
    EXPECT_EQ(Rows, Expected) << "each file selected while it runs, one at a time";
    EXPECT_LE(Waits, 1) << "the window waited between files";
    EXPECT_EQ(Control<QLabel>("StatusLabel1")->text(),
              QStringLiteral("%1 Dateien verschlüsselt, 0 fehlgeschlagen.").arg(Files));
}

// Escape that closes the options dialog opened during a batch belongs to the dialog, even while it is
// still held down when the batch goes on.
TEST_F(TMainFormRunTest, EscapeThatClosesTheOptionsDoesNotStopTheBatch)
{
    const std::string Large(24 << 20, 'x');
    Dir.WriteFile("a.txt", Large);
    Dir.WriteFile("b.txt", "zwei");
    Dir.WriteFile("c.txt", "drei");
    WhileFirstFileRuns([this] { Click("SpeedButton3"); });
    Driver->Expect(QStringLiteral("OpenDialog1"),
                   ChooseFiles(ToQString(Dir.Path()),
                               {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
    ExpectPasswordFor(QStringLiteral("pw"));
    Driver->Expect(QStringLiteral("OptionsForm"), [this](QWidget* Window) {
        Keys.SetEscapeDown(true);
        QTest::keyClick(Window, Qt::Key_Escape);
        // Held on, the key repeats into the main window once the dialog has gone.
        QKeyEvent Repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(Control<QListWidget>("ListBox1"), &Repeat);
    });
    {
        TSlowBlocks Slow;
        Click("Button1");
    }
    Keys.SetEscapeDown(false);

    EXPECT_TRUE(ActedMidFile());
    EXPECT_TRUE(Driver->AllStepsTaken());
    for (const char* Container : {"a.vyk", "b.vyk", "c.vyk"}) {
        EXPECT_TRUE(fs::exists(Dir / Container)) << Container;
    }
    EXPECT_EQ(Control<QLabel>("StatusLabel1")->text(), QStringLiteral("3 Dateien verschlüsselt, 0 fehlgeschlagen."));
}

// Closing the window during a decryption stops it, and the text so far is neither made into lines nor
// shown: the window closes at once.
TEST_F(TMainFormRunTest, ClosingDuringADecryptionShowsNoTextSoFar)
{
    std::string Text;
    for (int I = 0; Text.size() < (16u << 20); ++I) {
        Text += "Zeile " + std::to_string(I) + "\r\n";
    }
    MakeContainer(Dir, "gross", Text, u"pw");
    Click("SpeedButton2");
    WhileFirstFileRuns([this] { Main->close(); }, "ProgressBar2");
    {
        TSlowBlocks Slow;
        DecryptPicked(QStringLiteral("gross.vyk"), QStringLiteral("pw"));
    }

    EXPECT_TRUE(ActedMidFile());
    EXPECT_TRUE(Memo2().isEmpty());
    EXPECT_TRUE(Driver->Messages.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Main->isVisible(); }, 5000)) << "the window closes then";
}

// A container whose header states no text is refused in decryption's own words.
TEST_F(TMainFormRunTest, AContainerOfNoTextIsToldAsSuch)
{
    std::string Bytes = std::string("VYK") + std::string("TYo\0", 4) + std::string(8, '\0');
    const std::string Body(16, '\x5a');
    for (const std::string& Container : {Bytes, Bytes + Body}) {
        SCOPED_TRACE(Container.size());
        Dir.WriteFile("leer.vyk", Container);
        QStringList Details;
        Driver->OnMessage = [&](const QString&) { Details << OpenMessageDetail(); };
        Click("SpeedButton2");
        DecryptPicked(QStringLiteral("leer.vyk"), QStringLiteral("pw"));
        EXPECT_EQ(Driver->Messages, QStringList{DecryptionFailed});
        EXPECT_EQ(Details, QStringList{QStringLiteral("leer.vyk\nDie VYK-Datei enthält keinen Text.")});
        EXPECT_TRUE(Memo2().isEmpty());
        Driver->Messages.clear();
    }
    // Encryption keeps its words for an empty text.
    Dir.WriteFile("leer.txt", "");
    QStringList Details;
    Driver->OnMessage = [&](const QString&) { Details << OpenMessageDetail(); };
    EncryptBatch({QStringLiteral("leer.txt")}, QStringLiteral("pw"));
    EXPECT_EQ(Details, QStringList{QStringLiteral("leer.txt\nDie Datei ist leer; es gibt nichts zu verschlüsseln.")});
}

} // namespace
