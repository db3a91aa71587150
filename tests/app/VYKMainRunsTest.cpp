#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <csignal>
#include <functional>

#include "MainFormRunFixture.h"
#include "app/FileListItem.h"
#include "platform/desktop/QtString.h"
#include "platform/desktop/TerminationRequest.h"

namespace {

// Every way of stopping a batch abandons the file under way and starts no other; the texts stay.
TEST_F(TMainFormRunTest, StoppingABatchAbandonsTheCurrentFileAndStartsNoOther)
{
    enum TStopBy { sbButton, sbEscapeKey, sbEscapeSeenOnce, sbClose, sbTermination };
    const struct
    {
        const char* Name;
        TStopBy By;
    } Cases[] = {
        {"the Abbrechen button", sbButton},
        {"Escape tapped in the window", sbEscapeKey},
        {"Escape seen once by the key state", sbEscapeSeenOnce},
        {"the close box", sbClose},
        {"SIGTERM", sbTermination},
    };
    ForwardTerminationToTheWindow();
    const std::string Large(24 << 20, 'x'); // the first file, long enough to be stopped half way
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Main.reset(); // the new window is the program's MainForm
        Main = std::make_unique<TMainForm>();
        Main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
        DeleteAfterEncrypt = true;
        CurrentPassword = u"pw";
        Dir.WriteFile("a.txt", Large);
        Dir.WriteFile("b.txt", "zwei");
        Dir.WriteFile("c.txt", "drei");

        int Queries = 0;
        TKeyStateSource Inner = CurrentKeyStateSource();
        switch (Case.By) {
        case sbButton:
            WhileFirstFileRuns([this] { Click("Button1"); });
            break;
        case sbEscapeKey:
            WhileFirstFileRuns([this] { QTest::keyClick(Control<QListWidget>("ListBox1"), Qt::Key_Escape); });
            break;
        case sbEscapeSeenOnce:
            // Down for one question only, as a short tap between two looks at the keyboard.
            Inner = [&Queries](int) { return ++Queries == 100; };
            break;
        case sbClose:
            WhileFirstFileRuns([this] { Main->close(); });
            break;
        case sbTermination:
            WhileFirstFileRuns([] { std::raise(SIGTERM); });
            break;
        }
        {
            TSlowBlocks Slow(Inner);
            EncryptBatch({QStringLiteral("c.txt"), QStringLiteral("b.txt"), QStringLiteral("a.txt")},
                         QStringLiteral("pw"));
        }
        if (Case.By == sbEscapeSeenOnce) {
            EXPECT_EQ(Queries, 100) << "seen while the first file ran, and not asked again";
        } else {
            EXPECT_TRUE(ActedMidFile());
        }

        for (const char* Text : {"a.txt", "b.txt", "c.txt"}) {
            EXPECT_TRUE(fs::exists(Dir / Text)) << Text;
        }
        for (const char* Container : {"a.vyk", "b.vyk", "c.vyk"}) {
            EXPECT_FALSE(fs::exists(Dir / Container)) << Container;
        }
        EXPECT_EQ(fs::file_size(Dir / "a.txt"), Large.size());
        EXPECT_TRUE(Driver->Messages.isEmpty()) << "a stop asked for is no failure";
        EXPECT_EQ(Button("Button1"), Button1Caption);
        EXPECT_EQ(Control<QLabel>("StatusLabel1")->text(),
                  QStringLiteral("Abgebrochen: 0 Dateien verschlüsselt, 0 fehlgeschlagen."));
        if (Case.By == sbClose || Case.By == sbTermination) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !Main->isVisible(); }, 5000)) << "the window closes then";
        } else {
            QTest::qWait(20);
            EXPECT_TRUE(Main->isVisible());
        }
        Driver->Messages.clear();
    }
}

// Escape that answers a failure box is still down when the box has gone; it is no stop of the batch.
TEST_F(TMainFormRunTest, EscapeThatAnsweredAMessageBoxDoesNotStopTheBatch)
{
    Dir.WriteFile("a.txt", "");
    Dir.WriteFile("b.txt", "zwei");
    Dir.WriteFile("c.txt", "drei");
    Driver->OnMessage = [this](const QString&) { Keys.SetEscapeDown(true); };
    EncryptBatch({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}, QStringLiteral("pw"));
    EXPECT_EQ(Driver->Messages, QStringList{EncryptionFailed});
    EXPECT_TRUE(fs::exists(Dir / "b.vyk"));
    EXPECT_TRUE(fs::exists(Dir / "c.vyk"));

    // Seen let go once after the box and then down again, it stops the batch after the next file.
    Keys.SetEscapeDown(false);
    Dir.WriteFile("d.txt", "vier");
    Dir.WriteFile("e.txt", "fünf");
    bool BoxSeen = false;
    int QuestionsAfterBox = 0;
    TKeyStateSource Previous = SetKeyStateSource([&](int) { return BoxSeen && ++QuestionsAfterBox > 1; });
    Driver->OnMessage = [&](const QString&) { BoxSeen = true; };
    EncryptBatch({QStringLiteral("a.txt"), QStringLiteral("d.txt"), QStringLiteral("e.txt")}, QStringLiteral("pw"));
    SetKeyStateSource(std::move(Previous));
    EXPECT_TRUE(fs::exists(Dir / "d.vyk"));
    EXPECT_FALSE(fs::exists(Dir / "e.vyk"));
}

TEST_F(TMainFormRunTest, TheWindowStaysWhileADialogIsOpenUnlessTheProgramIsToEnd)
{
    ForwardTerminationToTheWindow();
    Dir.WriteFile("a.txt", "Text");

    // The close box while the prompt waits: the prompt still decides, the batch runs.
    bool VisibleAfterClose = false;
    Driver->Expect(QStringLiteral("OpenDialog1"), ChooseFiles(ToQString(Dir.Path()), {QStringLiteral("a.txt")}));
    Driver->Expect(QStringLiteral("InputForm"), [&](QWidget* Window) {
        Main->close();
        QTest::qWait(30);
        VisibleAfterClose = Main->isVisible();
        TypePassword(QStringLiteral("pw"))(Window);
    });
    Driver->Expect(QStringLiteral("InputForm"), TypePassword(QStringLiteral("pw")));
    Click("Button1");
    EXPECT_TRUE(VisibleAfterClose);
    EXPECT_TRUE(fs::exists(Dir / "a.vyk"));
    EXPECT_TRUE(Main->isVisible());

    // The same over the options dialog.
    VisibleAfterClose = false;
    Driver->Expect(QStringLiteral("OptionsForm"), [&](QWidget* Window) {
        Main->close();
        QTest::qWait(30);
        VisibleAfterClose = Main->isVisible();
        CancelDialog()(Window);
    });
    Click("SpeedButton3");
    EXPECT_TRUE(VisibleAfterClose);
    EXPECT_TRUE(Main->isVisible());

    // SIGTERM while the prompt waits: the prompt is cancelled, nothing is encrypted, the window closes.
    Dir.WriteFile("b.txt", "Text");
    Driver->Expect(QStringLiteral("OpenDialog1"), ChooseFiles(ToQString(Dir.Path()), {QStringLiteral("b.txt")}));
    Driver->Expect(QStringLiteral("InputForm"), [](QWidget*) { std::raise(SIGTERM); });
    Click("Button1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Main->isVisible(); }, 5000));
    EXPECT_FALSE(fs::exists(Dir / "b.vyk"));
    EXPECT_TRUE(Driver->Unexpected.isEmpty());
}

TEST_F(TMainFormRunTest, WrongPasswordIsToldWhereTheFillShowsIt)
{
    const struct
    {
        const char* Name;
        std::string Text;
        QString Shown;
        bool Detectable;
    } Cases[] = {
        {"24 bytes: the last block has fill", "Zeile eins\r\nZeile zwei\r\n", QStringLiteral("Zeile eins\nZeile zwei"),
         true},
        {"32 bytes: no fill to check", std::string(32, 'k'), QString(32, u'k'), false},
    };
    Click("SpeedButton2");
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        MakeContainer(Dir, "notiz", Case.Text, u"geheim");
        CurrentPassword.clear();
        DecryptPicked(QStringLiteral("notiz.vyk"), QStringLiteral("geheim"));
        ASSERT_EQ(Memo2(), Case.Shown);

        DecryptPicked(QStringLiteral("notiz.vyk"), QStringLiteral("falsch"));
        if (Case.Detectable) {
            EXPECT_EQ(Driver->Messages, QStringList{WrongPassword});
            EXPECT_TRUE(Memo2().isEmpty()) << "no garbled text";
            EXPECT_EQ(CurrentPassword, u"geheim") << "the mistyped password is not offered again";
            // The next prompt offers the right one: confirming it as it stands opens the text.
            Driver->Expect(QStringLiteral("OpenDialog2"), ChooseFiles(ToQString(Dir.Path()), {"notiz.vyk"}));
            Driver->Expect(QStringLiteral("InputForm"), KeepPassword());
            Click("Button2");
            EXPECT_EQ(Memo2(), Case.Shown);
        } else {
            EXPECT_TRUE(Driver->Messages.isEmpty());
            EXPECT_FALSE(Memo2().isEmpty());
            EXPECT_NE(Memo2(), Case.Shown);
            EXPECT_EQ(CurrentPassword, u"falsch");
        }
        Driver->Messages.clear();
    }
}

// The second format, chosen in the options: any password, a round trip that keeps the window answering
// while the password is stretched, and a changed file that shows nothing but its message.
TEST_F(TMainFormRunTest, TheSecondFormatRoundTripsAndATamperedFileShowsNoText)
{
    struct TFormatOption
    {
        TFormatOption() { UseSecondFormat = true; }
        ~TFormatOption() { UseSecondFormat = false; }
    } Option;
    const QString Password = QStringLiteral("\u041A\u043B\u044E\u0447-\u5BC6\u7801");
    Dir.WriteFile("a.txt", "Zeile eins\r\nZeile zwei\r\n");
    Dir.WriteFile("b.txt", std::string(100000, 'b'));
    EncryptBatch({QStringLiteral("a.txt"), QStringLiteral("b.txt")}, Password);
    EXPECT_TRUE(Driver->Messages.isEmpty()) << Driver->Messages.join(u'|').toStdString();
    for (const char* Name : {"a.vyk", "b.vyk"}) {
        EXPECT_EQ(ReadFileBytes(Dir / Name).substr(0, 7), std::string("VYK\x54\x59\x6F\x32", 7)) << Name;
    }

    Click("SpeedButton2");
    // The password is stretched aside: the window answers meanwhile, its bar busy. Opened again under
    // the same password, the stretched key is reused.
    bool SawBusy = false;
    bool BusyWithoutWords = false;
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, [&] {
        const bool Busy = Control<QProgressBar>("ProgressBar2")->maximum() == 0;
        SawBusy = SawBusy || Busy;
        BusyWithoutWords = BusyWithoutWords || (Busy && Control<QLabel>("StatusLabel2")->text() !=
                                                            QStringLiteral("Passwort wird verarbeitet…"));
    });
    Watch.start(1);
    for (const bool Stretched : {true, false}) {
        SawBusy = false;
        DecryptPicked(QStringLiteral("a.vyk"), Password);
        EXPECT_EQ(Memo2(), QStringLiteral("Zeile eins\nZeile zwei"));
        EXPECT_TRUE(Driver->Messages.isEmpty());
        EXPECT_EQ(SawBusy, Stretched);
        EXPECT_FALSE(BusyWithoutWords) << "the busy bar has its words beside it";
        EXPECT_TRUE(Control<QLabel>("StatusLabel2")->text().isEmpty()) << "and they go with it";
        EXPECT_NE(Control<QProgressBar>("ProgressBar2")->maximum(), 0);
    }
    Watch.stop();

    // A byte of the second chunk changed: the first chunk was fine, yet none of it is shown.
    std::string Bytes = ReadFileBytes(Dir / "b.vyk");
    Bytes[Bytes.size() - 100] ^= 1;
    Dir.WriteFile("b.vyk", Bytes);
    QStringList Details;
    Driver->OnMessage = [&](const QString&) { Details << OpenMessageDetail(); };
    DecryptPicked(QStringLiteral("b.vyk"), Password);
    Driver->OnMessage = nullptr;
    EXPECT_EQ(Driver->Messages, QStringList{QStringLiteral("File decryption failed!")});
    EXPECT_EQ(Details, QStringList{QStringLiteral("b.vyk\nDie VYK-Datei ist beschädigt oder wurde verändert.")});
    EXPECT_TRUE(Memo2().isEmpty()) << "no text of a changed file";
    Driver->Messages.clear();

    // A wrong password is told as such, with nothing to show anyway, and is not offered again.
    Details.clear();
    QStringList Buttons;
    Driver->OnMessage = [&](const QString&) {
        Details << OpenMessageDetail();
        Buttons << OpenMessageButtons();
    };
    DecryptPicked(QStringLiteral("a.vyk"), QStringLiteral("\u041A\u043B\u044E\u0447-\u5BC6"));
    Driver->OnMessage = nullptr;
    EXPECT_EQ(Buttons.size(), 1) << Buttons.join(u',').toStdString();
    EXPECT_EQ(Driver->Messages, QStringList{QStringLiteral("File decryption failed!")});
    EXPECT_EQ(Details, QStringList{QStringLiteral(
                           "a.vyk\nDas Passwort ist falsch, oder der Kopf der VYK-Datei ist beschädigt.")});
    EXPECT_TRUE(Memo2().isEmpty());
    EXPECT_EQ(CurrentPassword, FromQString(Password));
    Driver->Messages.clear();
}

// The original format detects no change: a reading of it says so, and the option refuses it outright.
TEST_F(TMainFormRunTest, TheOriginalFormatIsNamedAndRefusedOnRequest)
{
    MakeContainer(Dir, "alt", "alte Notiz", u"pw");
    Click("SpeedButton2");
    DecryptPicked(QStringLiteral("alt.vyk"), QStringLiteral("pw"));
    EXPECT_EQ(Memo2(), QStringLiteral("alte Notiz"));
    EXPECT_EQ(Control<QLabel>("StatusLabel2")->text(),
              QStringLiteral("Altes Format: Änderungen an der Datei werden nicht erkannt."));
    EXPECT_TRUE(Driver->Messages.isEmpty());

    RefuseOriginalFormat = true;
    QStringList Details;
    Driver->OnMessage = [&](const QString&) { Details << OpenMessageDetail(); };
    DecryptPicked(QStringLiteral("alt.vyk"), QStringLiteral("pw"));
    Driver->OnMessage = nullptr;
    RefuseOriginalFormat = false;
    EXPECT_EQ(Driver->Messages, QStringList{QStringLiteral("File decryption failed!")});
    EXPECT_EQ(Details, QStringList{QStringLiteral("alt.vyk\nDie VYK-Datei ist im alten Format, das Änderungen an der "
                                                  "Datei nicht erkennt. Nach den Optionen werden nur Container im "
                                                  "neuen Format geöffnet.")});
    EXPECT_TRUE(Memo2().isEmpty());
    Driver->Messages.clear();
}

TEST_F(TMainFormRunTest, ADecryptionStoppedShowsTheTextSoFar)
{
    std::string Text;
    for (int I = 0; Text.size() < (16u << 20); ++I) {
        Text += "Zeile " + std::to_string(I) + "\r\n";
    }
    MakeContainer(Dir, "gross", Text, u"pw");
    Click("SpeedButton2");
    WhileFirstFileRuns([this] { Click("Button2"); }, "ProgressBar2");
    {
        TSlowBlocks Slow;
        DecryptPicked(QStringLiteral("gross.vyk"), QStringLiteral("pw"));
    }

    EXPECT_TRUE(ActedMidFile());
    // Stopped after a block or after many, the memo shows the decrypted start and nothing else.
    EXPECT_FALSE(Memo2().isEmpty());
    EXPECT_TRUE(QString::fromStdString(Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).startsWith(Memo2()));
    EXPECT_LT(Memo2().size(), static_cast<qsizetype>(Text.size() / 2)) << "only the text so far";
    EXPECT_TRUE(Driver->Messages.isEmpty()) << "a stop asked for is no failure";
    EXPECT_EQ(Button("Button2"), QStringLiteral("VYK-Datei laden und entschlüsseln"));
    EXPECT_EQ(Control<QLabel>("StatusLabel2")->text(),
              QStringLiteral("Entschlüsselung abgebrochen: Der Text ist unvollständig."));

    // The next decryption that runs to its end takes the words away; what stays is the format's note.
    MakeContainer(Dir, "klein", "ganz", u"pw");
    DecryptPicked(QStringLiteral("klein.vyk"), QStringLiteral("pw"));
    EXPECT_EQ(Memo2(), QStringLiteral("ganz"));
    EXPECT_EQ(Control<QLabel>("StatusLabel2")->text(),
              QStringLiteral("Altes Format: Änderungen an der Datei werden nicht erkannt."));
}

TEST_F(TMainFormRunTest, ACutContainerShowsItsTextAndSaysSo)
{
    MakeContainer(Dir, "kurz", std::string(40, 'a'), u"pw"); // three blocks
    fs::resize_file(Dir / "kurz.vyk", fs::file_size(Dir / "kurz.vyk") - 16);
    Click("SpeedButton2");
    DecryptPicked(QStringLiteral("kurz.vyk"), QStringLiteral("pw"));

    EXPECT_EQ(Memo2(), QString(32, u'a'));
    EXPECT_EQ(Driver->Messages, QStringList{QStringLiteral("Die Datei ist unvollständig: Am Ende fehlt ein Teil.")});
}

TEST_F(TMainFormRunTest, ANewPasswordIsTypedTwiceBeforeAnythingIsEncrypted)
{
    DeleteAfterEncrypt = true;
    Dir.WriteFile("a.txt", "Text");
    auto Batch = [&](const QString& Typed, const QString& Again) {
        Driver->Expect(QStringLiteral("OpenDialog1"), ChooseFiles(ToQString(Dir.Path()), {QStringLiteral("a.txt")}));
        Driver->Expect(QStringLiteral("InputForm"), TypePassword(Typed));
        if (!Again.isNull()) {
            Driver->Expect(QStringLiteral("InputForm"), TypePassword(Again));
        }
        Click("Button1");
        EXPECT_TRUE(Driver->AllStepsTaken());
        EXPECT_TRUE(Driver->Unexpected.isEmpty()) << "no other question asked";
        Driver->Unexpected.clear();
    };

    // The first password of the run, typed differently the second time: nothing happens.
    Batch(QStringLiteral("neu"), QStringLiteral("neue"));
    EXPECT_TRUE(fs::exists(Dir / "a.txt"));
    EXPECT_FALSE(fs::exists(Dir / "a.vyk"));
    EXPECT_TRUE(CurrentPassword.empty()) << "the unconfirmed password is not kept";
    EXPECT_TRUE(ListBox1().isEmpty());

    // Typed the same twice: encrypted under it, and offered from then on.
    Batch(QStringLiteral("neu"), QStringLiteral("neu"));
    EXPECT_FALSE(fs::exists(Dir / "a.txt"));
    EXPECT_EQ(Decrypted("a.vyk", u"neu"), QStringLiteral("Text"));
    EXPECT_EQ(CurrentPassword, u"neu");

    // The offered password confirmed as it stands needs no second typing.
    Dir.WriteFile("a.txt", "Text 2");
    Batch(QStringLiteral("neu"), QString());
    EXPECT_EQ(Decrypted("a.vyk", u"neu"), QStringLiteral("Text 2"));

    // Another one, mistyped the second time: the container and the text stay as they were.
    Dir.WriteFile("a.txt", "Text 3");
    Batch(QStringLiteral("anders"), QStringLiteral("ander"));
    EXPECT_EQ(Decrypted("a.vyk", u"neu"), QStringLiteral("Text 2"));
    EXPECT_TRUE(fs::exists(Dir / "a.txt"));
    EXPECT_EQ(CurrentPassword, u"neu");
}

TEST_F(TMainFormRunTest, DroppedFilesStartTheirPagesWorkflow)
{
    Dir.WriteFile("b.txt", "zwei");
    Dir.WriteFile("a.txt", "eins");
    fs::create_directory(Dir / "ordner.txt");
    MakeContainer(Dir, "c", "Inhalt", u"pw");
    MakeContainer(Dir, "d", "Inhalt", u"pw");

    // Anything but text files on the encryption page, or one container on the other, is ignored.
    EXPECT_FALSE(Drop({Path("c.vyk")}));
    Click("SpeedButton2");
    EXPECT_FALSE(Drop({Path("c.vyk"), Path("d.vyk")}));
    EXPECT_FALSE(Drop({Path("a.txt")}));
    EXPECT_FALSE(Drop({Path("fehlt.vyk")}));
    QTest::qWait(20);
    EXPECT_TRUE(Driver->Unexpected.isEmpty());

    // One container on the decryption page: asked for the password, then shown.
    Driver->Expect(QStringLiteral("InputForm"), TypePassword(QStringLiteral("pw")));
    ASSERT_TRUE(Drop({Path("c.vyk")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Memo2() == QStringLiteral("Inhalt"); }, 5000));
    EXPECT_EQ(Label2(), QStringLiteral("Dateiinhalt (c.vyk):"));

    // Text files on the encryption page: a batch of them, the rest of the drop left aside.
    Click("SpeedButton1");
    Driver->Expect(QStringLiteral("InputForm"), KeepPassword());
    ASSERT_TRUE(Drop({Path("b.txt"), Path("d.vyk"), Path("a.txt"), Path("ordner.txt")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(Dir / "a.vyk") && fs::exists(Dir / "b.vyk"); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Button("Button1") == Button1Caption; }, 5000));
    EXPECT_EQ(ListBox1(), (QStringList{Path("a.txt"), Path("b.txt")}));
    EXPECT_EQ(Decrypted("b.vyk", u"pw"), QStringLiteral("zwei"));
    EXPECT_TRUE(Driver->Messages.isEmpty());
}

TEST_F(TMainFormRunTest, PagesOptionsAndMemoWorkFromTheKeyboard)
{
    Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    // Tab walks through the window's controls, the page buttons and the options button among them.
    Control<QPushButton>("Button1")->setFocus();
    QStringList Reached;
    for (int Step = 0; Step < 8; ++Step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        Reached << QApplication::focusWidget()->objectName();
    }
    EXPECT_TRUE(Reached.contains(QStringLiteral("SpeedButton1"))) << Reached.join(u' ').toStdString();
    EXPECT_TRUE(Reached.contains(QStringLiteral("SpeedButton3"))) << Reached.join(u' ').toStdString();
    auto* Options = Control<QToolButton>("SpeedButton3");
    EXPECT_EQ(Options->accessibleName(), QStringLiteral("Optionen"));
    EXPECT_FALSE(Options->icon().isNull());

    QTest::keyClick(Main.get(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Page() == 1; }, 2000));
    EXPECT_TRUE(Control<QToolButton>("SpeedButton2")->isChecked());
    QTest::keyClick(Main.get(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Page() == 0; }, 2000));

    Driver->Expect(QStringLiteral("OptionsForm"), CancelDialog());
    QTest::keyClick(Main.get(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Driver->AllStepsTaken(); }, 2000));

    // A focused page button is pressed with the space bar.
    auto* Decryption = Control<QToolButton>("SpeedButton2");
    Decryption->setFocus();
    QTest::keyClick(Decryption, Qt::Key_Space);
    EXPECT_EQ(Page(), 1);

    // Ctrl+End reaches the end of a long text in the read-only memo.
    std::string Text;
    for (int I = 1; I <= 500; ++I) {
        Text += "Zeile " + std::to_string(I) + "\r\n";
    }
    MakeContainer(Dir, "lang", Text, u"pw");
    DecryptPicked(QStringLiteral("lang.vyk"), QStringLiteral("pw"));
    auto* Memo = Control<QPlainTextEdit>("Memo2");
    Memo->setFocus();
    QTest::keyClick(Memo, Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(Memo->textCursor().atEnd());
    EXPECT_GT(Memo->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(Memo->viewport()->rect().contains(Memo->cursorRect())) << "the last line is in view";
}

} // namespace
