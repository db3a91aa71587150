/*
 * Drives the main window the way a user does and checks what is left on screen, on disk and in the
 * settings shared by the whole program. A test first queues answers on Driver for the dialogs to
 * come, then presses a button or hands over a path, and checks the outcome when the call returns.
 * Message boxes collect in Driver->Messages, dialogs without a queued answer in
 * Driver->Unexpected. What must be seen in the middle of a run is caught from inside it, by
 * Driver->OnMessage or by a replaced key state source. The last test starts this same executable
 * again to get a real command line.
 */
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "CaptionsFit.h"
#include "MainFormFixture.h"
#include "app/MemoFill.h"
#include "app/VYKMain.h"
#include "app/VYKVariables.h"
#include "crypto/Container.h"
#include "platform/desktop/QtString.h"
#include "util/Stream.h"
#include "util/StringList.h"

namespace {

// Checks the window as it stands before any workflow has run: captions, dialog filters, starting
// page.
TEST_F(TMainFormTest, DesignedWindow)
{
    // The title is taken while a window is built, so a second window is needed: the fixture's own
    // was there before the title was set.
    ApplicationTitle = u"Kelbraxo 1.0";
    TMainForm Titled;
    EXPECT_EQ(Titled.windowTitle(), QStringLiteral("Kelbraxo 1.0"));
    // ApplicationTitle is shared by the whole program; left set, it would reach the windows of
    // later tests.
    ApplicationTitle.clear();

    EXPECT_EQ(Control<QToolButton>("SpeedButton1")->text(), QStringLiteral("Verschlüsselung"));
    EXPECT_EQ(Control<QToolButton>("SpeedButton2")->text(), QStringLiteral("Entschlüsselung"));
    EXPECT_EQ(Control<QToolButton>("SpeedButton3")->toolTip(), QStringLiteral("Optionen (Strg+,)"));
    EXPECT_TRUE(Control<QToolButton>("SpeedButton1")->isChecked());
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(Label1(), QStringLiteral("Dateiliste:"));
    EXPECT_EQ(Label2(), QStringLiteral("Dateiinhalt:"));
    EXPECT_EQ(Control<QPushButton>("Button1")->text(), QStringLiteral("TXT-Dateiliste laden und verschlüsseln"));
    EXPECT_EQ(Control<QPushButton>("Button2")->text(), QStringLiteral("VYK-Datei laden und entschlüsseln"));
    EXPECT_TRUE(Control<QPlainTextEdit>("Memo2")->isReadOnly());
    EXPECT_EQ(Main->OpenDialog1()->objectName(), QStringLiteral("OpenDialog1"));
    // A batch takes several files, a decryption exactly one; hence ExistingFiles here and
    // ExistingFile for OpenDialog2.
    EXPECT_EQ(Main->OpenDialog1()->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(Main->OpenDialog1()->nameFilters(), QStringList{QStringLiteral("Textdateien (*.txt)")});
    EXPECT_EQ(Main->OpenDialog2()->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(Main->OpenDialog2()->nameFilters(), QStringList{QStringLiteral("Textdateien (*.vyk)")});
    EXPECT_NE(Main->FormManager1, nullptr);

    // Measured once with each page in front; an empty result means that no caption was found cut.
    for (const char* PageButton : {"SpeedButton1", "SpeedButton2"}) {
        SCOPED_TRACE(PageButton);
        Click(PageButton);
        EXPECT_EQ(CutCaptions(*Main), "");
    }
}

TEST_F(TMainFormTest, SpeedButtonsSwitchPagesAndStayExclusive)
{
    Click("SpeedButton2");
    EXPECT_EQ(Page(), 1);
    EXPECT_FALSE(Control<QToolButton>("SpeedButton1")->isChecked());
    // A checkable button on its own would come up again on a second click, leaving no page button
    // down.
    Click("SpeedButton2");
    EXPECT_TRUE(Control<QToolButton>("SpeedButton2")->isChecked()) << "a second click keeps it down";
    Click("SpeedButton1");
    EXPECT_EQ(Page(), 0);
    EXPECT_FALSE(Control<QToolButton>("SpeedButton2")->isChecked());
}

// Runs the same batch twice, keeping and then deleting the text files. The key state source serves
// as a probe: the batch asks it about Escape between two files, which is the moment to see which
// containers exist already.
TEST_F(TMainFormTest, BatchEncryptsInSortedOrderAndHonoursDeleteAfterEncrypt)
{
    for (bool Delete : {false, true}) {
        SCOPED_TRACE(Delete);
        DeleteAfterEncrypt = Delete;
        Dir.WriteFile("b.txt", "zweiter Text");
        Dir.WriteFile("a.txt", "erster Text");
        // The second round would otherwise find both containers of the first and the probe would
        // report them. Removing a file that is not there is no error, so the first round passes
        // too.
        fs::remove(Dir / "a.vyk");
        fs::remove(Dir / "b.vyk");

        // Asked between the files: the first container must be a.vyk.
        QStringList ContainersAtFirstQuestion;
        Driver->OnMessage = nullptr;
        QStringList LabelsDuringJobs;
        // The lambda refers to variables of this loop pass, so the previous source has to be put
        // back before the pass ends.
        TKeyStateSource Previous = SetKeyStateSource([&](int) {
            if (ContainersAtFirstQuestion.isEmpty()) {
                for (const char* Name : {"a.vyk", "b.vyk"}) {
                    if (fs::exists(Dir / Name)) {
                        ContainersAtFirstQuestion << QString::fromLatin1(Name);
                    }
                }
                // An entry is made even when nothing was found. An empty list would let a later
                // question fill it, and a first question that came too early would go unnoticed.
                if (ContainersAtFirstQuestion.isEmpty()) {
                    ContainersAtFirstQuestion << QStringLiteral("none");
                }
            }
            // Escape is reported as up, so the probe does not stop the batch it watches.
            return false;
        });
        // Chosen as b, a on purpose: a batch that kept the order of choice would write b.vyk
        // first.
        EncryptBatch({QStringLiteral("b.txt"), QStringLiteral("a.txt")}, QStringLiteral("geheim"));
        SetKeyStateSource(std::move(Previous));

        // a.vyk alone means that the first file was finished and the second not yet written when
        // the question came.
        EXPECT_EQ(ContainersAtFirstQuestion, QStringList{QStringLiteral("a.vyk")});
        EXPECT_EQ(ListBox1(), (QStringList{ToQString(Dir / "a.txt"), ToQString(Dir / "b.txt")}));
        EXPECT_EQ(Control<QListWidget>("ListBox1")->selectedItems().size(), 0);
        EXPECT_EQ(Label1(), QStringLiteral("Dateiliste:"));
        EXPECT_TRUE(Control<QPushButton>("Button1")->isEnabled());
        EXPECT_EQ(Control<QProgressBar>("ProgressBar1")->value(), 0);
        EXPECT_TRUE(Driver->Messages.isEmpty());
        EXPECT_EQ(Decrypted("a.vyk", u"geheim"), QStringLiteral("erster Text"));
        EXPECT_EQ(Decrypted("b.vyk", u"geheim"), QStringLiteral("zweiter Text"));
        EXPECT_EQ(fs::exists(Dir / "a.txt"), !Delete);
        EXPECT_EQ(fs::exists(Dir / "b.txt"), !Delete);
        EXPECT_EQ(CurrentPassword, u"geheim");
    }
}

TEST_F(TMainFormTest, BatchListSortsAsAGermanReaderExpects)
{
    // Letter case aside, umlauts beside their letter, numbers by their value.
    const QStringList Sorted = {QStringLiteral("a.txt"),       QStringLiteral("Äpfel.txt"),
                                QStringLiteral("b.txt"),       QStringLiteral("C.txt"),
                                QStringLiteral("Notiz 2.txt"), QStringLiteral("Notiz 10.txt"),
                                QStringLiteral("Zitrone.txt")};
    // Filled from the front, so the files are chosen in exactly the reverse order, Zitrone.txt
    // first and a.txt last.
    QStringList Chosen;
    QStringList Expected;
    for (const QString& Name : Sorted) {
        Dir.WriteFile(Name.toStdString(), "Text");
        Chosen.prepend(Name);
        Expected << ToQString(Dir.Path()) + QStringLiteral("/") + Name;
    }
    // Comparing character codes would fail here: C (67) comes before b (98), Ä (196) after every
    // plain letter, and "Notiz 10" before "Notiz 2" because 1 is less than 2.
    EncryptBatch(Chosen, QStringLiteral("pw"));
    EXPECT_EQ(ListBox1(), Expected);
}

// leer.txt sorts before voll.txt, so the failure comes first and voll.vyk proves that the batch
// went on. The handler runs while the message box is open, that is, in the middle of the batch,
// and notes what the end of the run resets.
TEST_F(TMainFormTest, FailedEncryptionIsReportedAndKeepsTheTextFile)
{
    // With deletion on, leer.txt can survive only because its encryption failed; voll.txt goes in
    // the same run.
    DeleteAfterEncrypt = true;
    Dir.WriteFile("leer.txt", "");
    Dir.WriteFile("voll.txt", "Inhalt");
    QStringList LabelAtMessage;
    QStringList DetailAtMessage;
    QString Button1AtMessage;
    bool BarFullAtMessage = false;
    Driver->OnMessage = [&](const QString&) {
        LabelAtMessage << Label1();
        DetailAtMessage << OpenMessageDetail();
        Button1AtMessage = Button("Button1");
        auto* Bar = Control<QProgressBar>("ProgressBar1");
        BarFullAtMessage = Bar->value() == Bar->maximum();
        // Other workflows are refused while the batch runs.
        const String Handed = ToString(Dir / "voll.txt");
        // The size counts bytes with the closing null: eight characters would give (8 + 1) * 2 =
        // 18. The structure holds just a pointer, so Handed must live until the call returns.
        Main->WMCopyData({0, static_cast<uint32_t>((Handed.size() + 1) * 2), Handed.c_str()});
        // No answer is queued for OpenDialog2. If the click were accepted, its dialog would turn
        // up in Driver->Unexpected, which is checked below.
        Control<QPushButton>("Button2")->click();
    };
    EncryptBatch({QStringLiteral("voll.txt"), QStringLiteral("leer.txt")}, QStringLiteral("geheim"));

    EXPECT_EQ(Driver->Messages, QStringList{EncryptionFailed});
    EXPECT_EQ(LabelAtMessage, QStringList{QStringLiteral("Dateiliste (leer.txt):")});
    EXPECT_EQ(DetailAtMessage,
              QStringList{QStringLiteral("leer.txt\nDie Datei ist leer; es gibt nichts zu verschlüsseln.")});
    EXPECT_EQ(Button1AtMessage, QStringLiteral("Abbrechen")) << "the batch can be stopped while it runs";
    EXPECT_TRUE(BarFullAtMessage);
    EXPECT_TRUE(fs::exists(Dir / "leer.txt")) << "a failed file is kept";
    EXPECT_FALSE(fs::exists(Dir / "voll.txt")) << "the batch went on after the failure";
    EXPECT_TRUE(fs::exists(Dir / "voll.vyk"));
    EXPECT_TRUE(Driver->Unexpected.isEmpty()) << "no prompt or dialog from the refused requests";
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(Button("Button1"), QStringLiteral("TXT-Dateiliste laden und verschlüsseln"));
    EXPECT_EQ(Control<QLabel>("StatusLabel1")->text(), QStringLiteral("1 Datei verschlüsselt, 1 fehlgeschlagen."));
}

// A stream that only tells its size and position, as large as a test needs.
class TSizedStream : public TStream
{
public:
    // Neither value is checked or limited, so a stream of 1 TiB costs no memory.
    TSizedStream(int64_t Size, int64_t Position) : FSize(Size), FPosition(Position) {}
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override
    {
        // The offset counts from the start, from the current position or, for any other origin,
        // from the end. Seek(0, soCurrent) therefore just tells the position, and a seek from the
        // end with offset 0 gives FSize. The result is not held within the size.
        FPosition = (Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : FSize) + Offset;
        return FPosition;
    }
    int64_t GetSize() override { return FSize; }
    void SetSize(int64_t NewSize) override { FSize = NewSize; }

private:
    int64_t FSize;
    int64_t FPosition;
};

// A progress bar counts in int, up to 2147483647, while 5 GiB are 5368709120 bytes. Size and
// position must shrink by the same factor, so the test compares the shown fraction and not the
// bar's numbers.
TEST_F(TMainFormTest, ProgressOfStreamsBeyond32BitsIsScaledIntoTheBar)
{
    struct TCase
    {
        int64_t Size;
        int64_t Position;
    };
    const TCase Cases[] = {
        {int64_t(5) << 30, int64_t(5) << 29},         // 5 GiB, half way
        {int64_t(1) << 40, int64_t(3) << 38},         // 1 TiB, three quarters
        {int64_t(INT32_MAX), int64_t(INT32_MAX) / 4}, // the largest size that needs no scaling
    };
    // An empty file cannot be encrypted, so its message box opens inside a running job; that is
    // where the handler below calls ShowProgress.
    Dir.WriteFile("leer.txt", "");
    QStringList Results;
    Driver->OnMessage = [&](const QString&) {
        // Inside the job, with the encryption page's bar in use.
        auto* Bar = Control<QProgressBar>("ProgressBar1");
        // Each its own stream, as each file of a run is: the bar looks at a new stream at once.
        std::vector<std::unique_ptr<TSizedStream>> Streams;
        for (const TCase& Case : Cases) {
            // The vector keeps all the streams alive until the handler ends, so no two of them can
            // share an address.
            TSizedStream& Stream = *Streams.emplace_back(std::make_unique<TSizedStream>(Case.Size, Case.Position));
            EXPECT_TRUE(Main->ShowProgress(Stream));
            EXPECT_EQ(Bar->minimum(), 0);
            EXPECT_GT(Bar->maximum(), 0);
            // The maximum may differ from the stream's size, so only value over maximum says
            // anything. For the last case it should be near 0.25.
            const double Shown = double(Bar->value()) / Bar->maximum();
            // A hundredth leaves room for rounding to whole steps: half way may show as 0.49 to
            // 0.51.
            EXPECT_NEAR(Shown, double(Case.Position) / double(Case.Size), 0.01) << Case.Size;
        }
    };
    EncryptBatch({QStringLiteral("leer.txt")}, QStringLiteral("pw"));
    // Also proves that the handler ran, exactly once; without the box none of the checks inside it
    // would have taken place.
    EXPECT_EQ(Driver->Messages, QStringList{EncryptionFailed});
}

TEST_F(TMainFormTest, EscapeBetweenFilesEndsTheBatch)
{
    for (const char* Name : {"a.txt", "b.txt", "c.txt"}) {
        Dir.WriteFile(Name, "kurz"); // below one block: only the batch asks for Escape
    }
    // With 0 the very first question finds Escape down. It comes after a.txt is done, so one
    // container is written and the other two files are not begun.
    Keys.PressEscapeAfter(0);
    EncryptBatch({QStringLiteral("c.txt"), QStringLiteral("b.txt"), QStringLiteral("a.txt")}, QStringLiteral("pw"));

    EXPECT_TRUE(fs::exists(Dir / "a.vyk"));
    EXPECT_FALSE(fs::exists(Dir / "b.vyk"));
    EXPECT_FALSE(fs::exists(Dir / "c.vyk"));
    EXPECT_TRUE(Control<QPushButton>("Button1")->isEnabled());
    EXPECT_EQ(Label1(), QStringLiteral("Dateiliste:"));
    // The list shows what was chosen, so it keeps all three names though only one file was
    // encrypted.
    EXPECT_EQ(ListBox1().size(), 3);
}

// The password is Cyrillic, which Windows-1252 cannot express. The refusal has to come before the
// batch starts: no list, no container, and the password is not kept.
TEST_F(TMainFormTest, PasswordOutsideWindows1252IsRefusedForEncryption)
{
    Dir.WriteFile("a.txt", "Text");
    EncryptBatch({QStringLiteral("a.txt")}, QStringLiteral("пароль"), false);

    // An ASSERT, as first() on an empty list in the next line would be undefined.
    ASSERT_EQ(Driver->Messages.size(), 1);
    EXPECT_TRUE(Driver->Messages.first().contains(QStringLiteral("Windows-1252")));
    EXPECT_FALSE(fs::exists(Dir / "a.vyk"));
    EXPECT_TRUE(fs::exists(Dir / "a.txt"));
    EXPECT_TRUE(ListBox1().isEmpty()) << "the batch did not start";
    EXPECT_TRUE(CurrentPassword.empty()) << "the refused password is not offered again";
    EXPECT_TRUE(Control<QPushButton>("Button1")->isEnabled());
}

TEST_F(TMainFormTest, CancellingAnyStepLeavesEverythingAsItWas)
{
    Dir.WriteFile("a.txt", "Text");
    MakeContainer(Dir, "c", "Inhalt", u"pw");
    // Differs from the "neu" typed into the prompts, so a cancelled prompt that still took over
    // its text would show.
    CurrentPassword = u"alt";
    struct TCase
    {
        const char* Name;
        const char* Button;
        const char* Dialog;
        QString File;
        // True ends the workflow at the file dialog, and PromptAnswer plays no part. False chooses
        // File there and leaves the prompt by PromptAnswer.
        bool CancelAtDialog;
        TAnswer PromptAnswer;
    };
    const TCase Cases[] = {
        {"encrypt: file dialog", "Button1", "OpenDialog1", QStringLiteral("a.txt"), true, TAnswer::anEscape},
        {"encrypt: prompt Escape", "Button1", "OpenDialog1", QStringLiteral("a.txt"), false, TAnswer::anEscape},
        {"encrypt: prompt close box", "Button1", "OpenDialog1", QStringLiteral("a.txt"), false, TAnswer::anCloseBox},
        {"decrypt: file dialog", "Button2", "OpenDialog2", QStringLiteral("c.vyk"), true, TAnswer::anEscape},
        {"decrypt: prompt Abbruch", "Button2", "OpenDialog2", QStringLiteral("c.vyk"), false, TAnswer::anAbbruchButton},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        if (Case.CancelAtDialog) {
            // No answer for InputForm is queued in this case, so a prompt that opened all the same
            // would be noted as unexpected.
            Driver->Expect(QString::fromLatin1(Case.Dialog), CancelDialog());
        } else {
            Driver->Expect(QString::fromLatin1(Case.Dialog), ChooseFiles(ToQString(Dir.Path()), {Case.File}));
            // "neu" is typed before the prompt is dismissed: the way out of the prompt decides,
            // not whether there is text in it.
            Driver->Expect(QStringLiteral("InputForm"), TypePassword(QStringLiteral("neu"), Case.PromptAnswer));
        }
        Click(Case.Button);
        EXPECT_TRUE(Driver->AllStepsTaken());
        EXPECT_EQ(CurrentPassword, u"alt");
        EXPECT_TRUE(ListBox1().isEmpty());
        EXPECT_FALSE(fs::exists(Dir / "a.vyk"));
        EXPECT_EQ(Label2(), QStringLiteral("Dateiinhalt:"));
        EXPECT_TRUE(Memo2().isEmpty());
    }
    EXPECT_TRUE(Driver->Messages.isEmpty());
    EXPECT_TRUE(Driver->Unexpected.isEmpty());

    // The guard came back every time: a full run still works.
    EncryptBatch({QStringLiteral("a.txt")}, QStringLiteral("neu"));
    EXPECT_TRUE(fs::exists(Dir / "a.vyk"));
}

// Decryption shows the text in the memo and leaves the disk alone. The line end closing the last
// line is not shown as an empty line of its own, and CR LF arrives as a plain LF.
TEST_F(TMainFormTest, DecryptsAPickedContainerIntoTheMemo)
{
    MakeContainer(Dir, "notiz", "Zeile eins\r\nZeile zwei\r\n", u"geheim");
    Click("SpeedButton2");
    DecryptPicked(QStringLiteral("notiz.vyk"), QStringLiteral("geheim"));

    EXPECT_EQ(Memo2(), QStringLiteral("Zeile eins\nZeile zwei"));
    EXPECT_EQ(Label2(), QStringLiteral("Dateiinhalt (notiz.vyk):"));
    EXPECT_TRUE(Control<QPushButton>("Button2")->isEnabled());
    EXPECT_EQ(Control<QProgressBar>("ProgressBar2")->value(), 0);
    EXPECT_TRUE(Driver->Messages.isEmpty());
    EXPECT_EQ(CurrentPassword, u"geheim");
    EXPECT_TRUE(fs::exists(Dir / "notiz.vyk")) << "the container stays";
    EXPECT_FALSE(fs::exists(Dir / "notiz.txt")) << "nothing decrypted reaches the disk";
}

TEST_F(TMainFormTest, LongTextReadsAndCopiesWithPlainLineEnds)
{
    std::string Text;
    QStringList Expected;
    for (int I = 1; I <= 100; ++I) {
        Text += "Zeile " + std::to_string(I) + "\r\n";
        Expected << QStringLiteral("Zeile %1").arg(I);
    }
    MakeContainer(Dir, "lang", Text, u"pw");
    DecryptPicked(QStringLiteral("lang.vyk"), QStringLiteral("pw"));

    auto* Memo = Control<QPlainTextEdit>("Memo2");
    EXPECT_EQ(Memo2(), Expected.join(u'\n'));
    // selection().toPlainText() gives "\n" between the lines. The cursor's selectedText() would
    // give Unicode paragraph separators instead and the comparison would fail.
    QTextCursor All(Memo->document());
    All.select(QTextCursor::Document);
    EXPECT_EQ(All.selection().toPlainText(), Expected.join(u'\n')) << "what a copy puts on the clipboard";
}

// A long text is shown in two stages: its beginning when the decryption returns, the rest while
// events are processed. The checks follow the same order, first a matching start, then the whole
// text once the filling is over.
TEST_F(TMainFormTest, TextOfThousandsOfLinesShowsWholeFromItsStart)
{
    // Enough lines that the text reaches the memo in several pieces, with empty lines and lines of
    // other lengths at every kind of seam; no line end after the last line.
    std::string Text;
    QStringList Expected;
    for (int I = 1; I <= 7000; ++I) {
        const std::string Line =
            I % 7 == 1 ? std::string() : "Zeile " + std::to_string(I) + " grün" + std::string(I % 13, 'x');
        Text += Line + (I < 7000 ? "\r\n" : "");
        Expected << QString::fromStdString(Line);
    }
    MakeContainer(Dir, "gross", Text, u"pw");
    MakeContainer(Dir, "klein", "kurz\r\n", u"pw");
    Click("SpeedButton2");
    DecryptPicked(QStringLiteral("gross.vyk"), QStringLiteral("pw"));

    auto* Memo = Control<QPlainTextEdit>("Memo2");
    EXPECT_TRUE(Expected.join(u'\n').startsWith(Memo2())) << "the start is shown at once";
    // qWaitFor processes events while it waits, which lets the remaining pieces arrive.
    EXPECT_TRUE(QTest::qWaitFor([Memo] { return !MemoFilling(Memo); }, 10000)) << "the rest follows";
    ASSERT_EQ(Memo2(), Expected.join(u'\n'));
    QTextCursor All(Memo->document());
    All.select(QTextCursor::Document);
    EXPECT_EQ(All.selection().toPlainText(), Expected.join(u'\n')) << "what a copy puts on the clipboard";
    EXPECT_EQ(Memo->textCursor().position(), 0) << "the text is shown from its first line";
    EXPECT_FALSE(Memo->document()->isUndoAvailable()) << "a read-only memo keeps no undo copy";

    // The next container replaces the whole text.
    DecryptPicked(QStringLiteral("klein.vyk"), QStringLiteral("pw"));
    EXPECT_EQ(Memo2(), QStringLiteral("kurz"));
    EXPECT_TRUE(Driver->Messages.isEmpty());
}

// A good container is opened first, so that the empty memo at the end shows that the old text was
// removed and was not just absent.
TEST_F(TMainFormTest, DamagedContainerIsReportedWithAnEmptyMemo)
{
    MakeContainer(Dir, "gut", "Text", u"pw");
    DecryptPicked(QStringLiteral("gut.vyk"), QStringLiteral("pw"));
    ASSERT_EQ(Memo2(), QStringLiteral("Text"));

    Dir.WriteFile("kaputt.vyk", "XYZ0123456789abcdef");
    QString Button2AtMessage;
    QString DetailAtMessage;
    bool Button1EnabledAtMessage = false;
    bool BarFullAtMessage = false;
    // Button caption and bar are read while the box is open; when the run ends, both go back to
    // their resting state, as checked further down.
    Driver->OnMessage = [&](const QString&) {
        Button2AtMessage = Button("Button2");
        DetailAtMessage = OpenMessageDetail();
        Button1EnabledAtMessage = Control<QPushButton>("Button1")->isEnabled();
        auto* Bar = Control<QProgressBar>("ProgressBar2");
        BarFullAtMessage = Bar->value() == Bar->maximum();
    };
    DecryptPicked(QStringLiteral("kaputt.vyk"), QStringLiteral("pw"));
    EXPECT_EQ(Driver->Messages, QStringList{DecryptionFailed});
    EXPECT_EQ(Button2AtMessage, QStringLiteral("Abbrechen")) << "the decryption can be stopped while it runs";
    EXPECT_TRUE(DetailAtMessage.startsWith(QStringLiteral("kaputt.vyk\n"))) << DetailAtMessage.toStdString();
    EXPECT_TRUE(Button1EnabledAtMessage) << "the other page's button is left alone";
    EXPECT_TRUE(BarFullAtMessage);
    EXPECT_EQ(Button("Button2"), QStringLiteral("VYK-Datei laden und entschlüsseln"));
    EXPECT_EQ(Control<QProgressBar>("ProgressBar2")->value(), 0);
    EXPECT_TRUE(Memo2().isEmpty());
    // The label names the file that failed, unlike after a cancelled choice, where it stays
    // without a name.
    EXPECT_EQ(Label2(), QStringLiteral("Dateiinhalt (kaputt.vyk):"));
}

// ---- Containers handed over by a second start ------------------------------------------------------------

// A path of exactly Length characters inside Dir, ending in ".vyk", with its folder created.
String LongContainerPath(const TTempDir& Dir, size_t Length)
{
    // The folder is filled up with d to 120 characters, then come a slash, the n's and ".vyk". For
    // 255 that makes 255 - 120 - 1 - 4 = 130 n's, for 300 it makes 175. Sharing the length between
    // folder and file keeps each name below the 255 bytes common file systems allow. Dir's path
    // plus its slash must not exceed 120 characters, or the subtraction wraps around.
    String Folder = ToString(Dir.Path()) + u"/";
    Folder += String(120 - Folder.size(), u'd');
    fs::create_directories(ToQString(Folder).toStdString());
    return Folder + u"/" + String(Length - Folder.size() - 1 - 4, u'n') + u".vyk";
}

// copy_file throws if the target exists already or its folder is missing, so each target has to be
// a new name in a folder made beforehand.
void CopyFile(const String& From, const String& To)
{
    fs::copy_file(ToQString(From).toStdString(), ToQString(To).toStdString());
}

// Hands paths to the window as a second start of the program does and checks which of them open.
// The call runs the whole workflow, prompt included, before it returns, so page, memo and label
// can be read right after it.
TEST_F(TMainFormTest, HandedOverPathsOpenTheirContainer)
{
    MakeContainer(Dir, "notiz", "Inhalt", u"pw");
    const String Container = ToString(Dir / "notiz.vyk");
    // A name only: no such text file is written. The path has to lead to notiz.vyk beside it.
    const String TextTwin = ToString(Dir / "notiz.txt");
    const String Long255 = LongContainerPath(Dir, 255);
    ASSERT_EQ(Long255.size(), 255u);
    CopyFile(Container, Long255);

    // A 300-character path whose first 255 characters name an existing container when cut: never opened.
    const String Long300 = LongContainerPath(Dir, 300);
    ASSERT_EQ(Long300.size(), 300u);
    // Character 255 falls among the n's, so the cut path has no extension. The copy adds one, 259
    // characters in all, and is what a shortened path would find; Long300 itself is not created.
    CopyFile(Container, Long300.substr(0, 255) + u".vyk");

    // Stands for data that runs on past its stated size. Read up to the null it would end in
    // "notiz.vykGARBAGE", which does not exist.
    const String Unterminated = Container + u"GARBAGE";
    struct TCase
    {
        const char* Name;
        String Data;
        // Counted in bytes, two for each character, with or without the closing null. An odd count
        // is halved downwards: 2n + 1 bytes still give n characters.
        uint32_t CbData;
        bool Opens;
        // The file name that the label should show; empty where nothing opens.
        String Expected;
    };
    const TCase Cases[] = {
        {"container path", Container, uint32_t((Container.size() + 1) * 2), true, u"notiz.vyk"},
        {"text path opens its twin", TextTwin, uint32_t((TextTwin.size() + 1) * 2), true, u"notiz.vyk"},
        {"read only as far as cbData", Unterminated, uint32_t(Container.size() * 2), true, u"notiz.vyk"},
        {"odd cbData drops the half character", Unterminated, uint32_t(Container.size() * 2 + 1), true, u"notiz.vyk"},
        {"255 characters whole", Long255, uint32_t((Long255.size() + 1) * 2), true,
         Long255.substr(Long255.rfind(u'/') + 1)},
        {"300 characters refused", Long300, uint32_t((Long300.size() + 1) * 2), false, u""},
        {"no twin", ToString(Dir / "fehlt.txt"), uint32_t((ToString(Dir / "fehlt.txt").size() + 1) * 2), false, u""},
        {"empty text", u"", 2, false, u""},
        {"no data", u"", 0, false, u""},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Back to the encryption page with an empty memo, so that no case can pass on what the one
        // before it left behind.
        Click("SpeedButton1");
        Control<QPlainTextEdit>("Memo2")->clear();
        Control<QLabel>("Label2")->setText(QStringLiteral("Dateiinhalt:"));
        // The prompt is answered just where one is due; in a refused case an opened prompt would
        // count as unexpected.
        if (Case.Opens) {
            Driver->Expect(QStringLiteral("InputForm"), TypePassword(QStringLiteral("pw")));
        }
        // Size 0 goes with a null pointer, whereas the empty text of 2 bytes has a valid pointer
        // to nothing but the closing null.
        Main->WMCopyData({0, Case.CbData, Case.CbData == 0 ? nullptr : Case.Data.c_str()});
        EXPECT_TRUE(Driver->AllStepsTaken());
        EXPECT_TRUE(Driver->Unexpected.isEmpty());
        if (Case.Opens) {
            EXPECT_EQ(Page(), 1);
            EXPECT_TRUE(Control<QToolButton>("SpeedButton2")->isChecked());
            EXPECT_EQ(Memo2(), QStringLiteral("Inhalt"));
            EXPECT_EQ(Label2(), QStringLiteral("Dateiinhalt (%1):").arg(ToQString(Case.Expected)));
        } else {
            EXPECT_EQ(Page(), 0);
            EXPECT_TRUE(Memo2().isEmpty());
        }
    }
    EXPECT_TRUE(Driver->Messages.isEmpty());
}

// A hand-over turns to the decryption page and empties it before the password is asked for, and
// Escape does not bring the old text back. The memo is filled and the other page chosen first, so
// that both effects can be seen.
TEST_F(TMainFormTest, CancelledPromptAfterHandOffLeavesTheEmptyPage)
{
    MakeContainer(Dir, "notiz", "Inhalt", u"pw");
    DecryptPicked(QStringLiteral("notiz.vyk"), QStringLiteral("pw"));
    ASSERT_FALSE(Memo2().isEmpty());
    Click("SpeedButton1");

    const String Path = ToString(Dir / "notiz.vyk");
    Driver->Expect(QStringLiteral("InputForm"), KeepPassword(TAnswer::anEscape));
    Main->WMCopyData({0, uint32_t((Path.size() + 1) * 2), Path.c_str()});
    EXPECT_EQ(Page(), 1);
    EXPECT_TRUE(Memo2().isEmpty());
    EXPECT_EQ(Label2(), QStringLiteral("Dateiinhalt:"));
}

TEST_F(TMainFormTest, ShowingWithoutAnArgumentOpensNothing)
{
    // The window was shown in SetUp; the posted request has run by now.
    QTest::qWait(20);
    EXPECT_TRUE(Driver->Unexpected.isEmpty());
    EXPECT_EQ(Page(), 0);
    Dir.WriteFile("a.txt", "Text");
    // A complete batch as proof: it would be refused if the start had left a workflow marked as
    // running.
    EncryptBatch({QStringLiteral("a.txt")}, QStringLiteral("pw"));
    EXPECT_TRUE(fs::exists(Dir / "a.vyk")) << "the guard is free";
}

// ---- The command line: the same test run again in a child process that gets the path as its first argument --

constexpr const char* ChildContainerVariable = "KELBRAXO_TEST_CHILD_ARGUMENT";

// The child's half: a fresh window, shown once, with the container's path as the program's argument.
void OpenTheContainerNamedOnTheCommandLine()
{
    const QStringList Arguments = QCoreApplication::arguments();
    // The program's name and the path. The filter option is gone by now, since GoogleTest takes
    // the options it knows out of the argument list.
    ASSERT_EQ(Arguments.size(), 2);
    // The calling test has no fixture, so settings, password and dialog driver are set up here,
    // before the window is built.
    TTempHive Hive;
    CurrentPassword.clear();
    TDialogDriver Driver;
    // Queued before show(), because showing the window is what leads to the prompt.
    Driver.Expect(QStringLiteral("InputForm"), TypePassword(QStringLiteral("pw")));
    TMainForm Main;
    Main.show();
    // The argument may end in .txt or .vyk; the label is to name the container in both cases, so
    // aufruf.txt gives aufruf.vyk.
    const QString Expected =
        QStringLiteral("Dateiinhalt (%1):").arg(QFileInfo(Arguments.at(1)).completeBaseName() + QStringLiteral(".vyk"));
    auto* Label2 = Main.findChild<QLabel*>(QStringLiteral("Label2"));
    auto* Memo2 = Main.findChild<QPlainTextEdit*>(QStringLiteral("Memo2"));
    // The container opens after show() has returned, from the event loop, which this wait keeps
    // running.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Memo2->toPlainText() == QStringLiteral("vom Aufruf"); }, 10000));
    EXPECT_EQ(Label2->text(), Expected);
    EXPECT_TRUE(Driver.AllStepsTaken());
}

// Plays both parts. The parent writes a container and starts this executable once for each
// spelling of the path; the child, told by an environment variable, opens the window and does the
// checking.
TEST(TMainFormCommandLine, CommandLineContainerIsOpenedWhenShown)
{
    // Must come first: a child that missed it would take the parent's part and start children of
    // its own.
    if (std::getenv(ChildContainerVariable) != nullptr) {
        OpenTheContainerNamedOnTheCommandLine();
        return;
    }
    TTempDir Dir;
    MakeContainer(Dir, "aufruf", "vom Aufruf", u"pw");
    // aufruf.txt is not on the disk; the name alone has to lead to the container beside it.
    for (const char* Argument : {"aufruf.vyk", "aufruf.txt"}) {
        SCOPED_TRACE(Argument);
        QProcess Child;
        // The child gets everything the parent has plus the one variable, so library paths and the
        // choice of Qt platform carry over.
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        Environment.insert(QString::fromLatin1(ChildContainerVariable), QStringLiteral("1"));
        Child.setProcessEnvironment(Environment);
        // Puts errors and normal output into one stream, so the single readAll() below holds both
        // for the failure message.
        Child.setProcessChannelMode(QProcess::MergedChannels);
        Child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=TMainFormCommandLine.CommandLineContainerIsOpenedWhenShown"),
                     ToQString(Dir / Argument)});
        // Far longer than the 10 seconds the child may wait for its text, so a child that fails
        // can still report why. A child that does not start makes this false as well.
        ASSERT_TRUE(Child.waitForFinished(60000));
        const QString Output = QString::fromLocal8Bit(Child.readAll());
        EXPECT_EQ(Child.exitCode(), 0) << Output.toStdString();
        // The exit code alone does not tell that the test ran, since a filter that matches nothing
        // can end in 0 too. When the test is renamed, this text and the filter above have to
        // change with it.
        EXPECT_TRUE(
            Output.contains(QStringLiteral("[       OK ] TMainFormCommandLine.CommandLineContainerIsOpenedWhenShown")))
            << Output.toStdString();
    }
}

} // namespace
