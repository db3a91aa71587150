// Notes kept in the window: a container's text edited and saved back, a new note that exists only as its
// container, and changes never dropped without the user's word.
#include <QAction>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QStackedWidget>
#include <QTextCursor>
#include <QToolButton>

#include "FolderContents.h"
#include "MainFormRunFixture.h"
#include "app/MemoFill.h"
#include "crypto/Format2File.h"
#include "crypto/Format2Keys.h"
#include "platform/files/MemoryStream.h"

namespace {

const QString SaveQuestion = QStringLiteral("Änderungen speichern?");

class TMainFormNotesTest : public TMainFormRunTest
{
protected:
    void SetUp() override
    {
        TMainFormRunTest::SetUp();
        Main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
        Click("SpeedButton2");
    }

    // The window's keys reach it once it is active again after a dialog, as a window manager makes it.
    void Keys(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::ControlModifier)
    {
        Main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
        QTest::keyClick(Main.get(), Key, Modifiers);
        QCoreApplication::processEvents();
    }
    QPlainTextEdit* Memo() const { return Control<QPlainTextEdit>("Memo2"); }
    // Opens the container Name, and waits until its whole text is in the memo.
    void Open(const QString& Name, const QString& Password)
    {
        DecryptPicked(Name, Password);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Driver->AllStepsTaken() && !MemoFilling(Memo()); }, 5000));
    }
    // Types Text at the end of the memo, key by key; characters beyond ASCII arrive as a keyboard layout
    // or input method sends them, as text without a key code.
    void TypeAtEnd(const QString& Text)
    {
        Memo()->moveCursor(QTextCursor::End);
        for (const QChar Char : Text) {
            if (Char.unicode() < 0x80) {
                QTest::keyClick(Memo(), Char.toLatin1());
                continue;
            }
            QKeyEvent Press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(Char));
            QApplication::sendEvent(Memo(), &Press);
        }
    }
    // The container's plain bytes, exactly as they were encrypted.
    std::string PlainBytes(const std::string& Name, const String& Password) const
    {
        TMemoryStream Plain;
        TFileReport Report;
        EXPECT_GE(DecryptContainerToBytes(ToString(Dir / Name), Password, Plain, {}, Report), 0);
        EXPECT_EQ(Report.Cause, fcNone);
        return std::string(reinterpret_cast<const char*>(Plain.Memory()), static_cast<size_t>(Plain.GetSize()));
    }
    bool TitleMarked() const { return Main->windowTitle().endsWith(QStringLiteral(" *")); }
};

// Opened, switched to editing, saved unchanged: the same bytes, whatever the text's encoding, mark and
// line ends. Changed and saved: the change, in the text's own line ends. (Each text leaves enough zero
// fill in its last block to prove the password.)
TEST_F(TMainFormNotesTest, ANoteIsSavedBackInItsOwnShape)
{
    const struct
    {
        const char* Name;
        std::string Text;
    } Cases[] = {
        {"UTF-8, LF", "Grüße aus Köln\nZeile\n"},
        {"UTF-16 with mark, CR LF", std::string("\xFF\xFE"
                                                "G\0r\0\xFC\0\r\0\n\0z\0w\0e\0i\0\r\0\n\0",
                                                24)},
        {"Windows-1252, CR LF", "Gr\xFC\xDF"
                                "e aus K\xF6ln\r\nZeile\r\n"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        MakeContainer(Dir, "notiz", Case.Text, u"geheim");
        Open(QStringLiteral("notiz.vyk"), QStringLiteral("geheim"));
        EXPECT_TRUE(Memo()->isReadOnly()) << "read-only after every opening";
        Keys(Qt::Key_E);
        ASSERT_FALSE(Memo()->isReadOnly());
        Keys(Qt::Key_S);
        EXPECT_TRUE(Driver->Messages.isEmpty()) << Driver->Messages.join(u'|').toStdString();
        EXPECT_EQ(PlainBytes("notiz.vyk", u"geheim"), Case.Text);
        Driver->Messages.clear();
    }
    // The Windows-1252 note from the last case, changed at its end.
    TypeAtEnd(QStringLiteral(" neu"));
    EXPECT_TRUE(TitleMarked());
    Keys(Qt::Key_S);
    EXPECT_FALSE(TitleMarked());
    EXPECT_EQ(PlainBytes("notiz.vyk", u"geheim"), "Gr\xFC\xDF"
                                                  "e aus K\xF6ln\r\nZeile neu\r\n");
    // A character that Windows-1252 lacks is not replaced: the note is saved as UTF-8, and the user told.
    TypeAtEnd(QStringLiteral(" \u20BD"));
    Keys(Qt::Key_S);
    EXPECT_EQ(Driver->Messages.size(), 1);
    EXPECT_EQ(PlainBytes("notiz.vyk", u"geheim"), "Grüße aus Köln\r\nZeile neu \u20BD\r\n");
    EXPECT_EQ(FolderNames(Dir.Path()), std::vector<std::string>{"notiz.vyk"}) << "nothing but the container";
}

// A new note exists only as its container: its first save asks for a name and a password typed twice.
TEST_F(TMainFormNotesTest, ANewNoteIsSavedUnderANewNameAndPassword)
{
    Keys(Qt::Key_N);
    EXPECT_FALSE(Memo()->isReadOnly());
    EXPECT_EQ(Label2(), QStringLiteral("Neue Notiz:"));
    QTest::keyClicks(Memo(), QStringLiteral("Einkaufsliste"));
    QTest::keyClick(Memo(), Qt::Key_Return);
    QTest::keyClicks(Memo(), QStringLiteral("Milch"));
    EXPECT_TRUE(TitleMarked());
    Driver->Expect(QStringLiteral("SaveDialog2"), ChooseFiles(ToQString(Dir.Path()), {QStringLiteral("liste")}));
    Driver->Expect(QStringLiteral("InputForm"), TypePassword(QStringLiteral("neu-2027")));
    Driver->Expect(QStringLiteral("InputForm"), TypePassword(QStringLiteral("neu-2027")));
    Keys(Qt::Key_S);
    ASSERT_TRUE(Driver->AllStepsTaken());
    EXPECT_TRUE(Driver->Messages.isEmpty()) << Driver->Messages.join(u'|').toStdString();
    EXPECT_FALSE(TitleMarked());
    EXPECT_EQ(FolderNames(Dir.Path()), std::vector<std::string>{"liste.vyk"});
    EXPECT_EQ(PlainBytes("liste.vyk", u"neu-2027"), "Einkaufsliste\nMilch\n");
    EXPECT_EQ(Label2(), QStringLiteral("Dateiinhalt (liste.vyk):"));

    // An empty note has no container in the original format: said so, nothing written.
    Keys(Qt::Key_N);
    Driver->Expect(QStringLiteral("SaveDialog2"), ChooseFiles(ToQString(Dir.Path()), {QStringLiteral("leer.vyk")}));
    Driver->Expect(QStringLiteral("InputForm"), TypePassword(QStringLiteral("pw")));
    Driver->Expect(QStringLiteral("InputForm"), TypePassword(QStringLiteral("pw")));
    Keys(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Driver->Messages.size(), 1);
    EXPECT_FALSE(fs::exists(Dir / "leer.vyk"));
}

// Unsaved changes are never dropped without asking: closing the window, another opening or a second
// start ask first, and each answer does what it says; Escape keeps everything as it is.
TEST_F(TMainFormNotesTest, UnsavedChangesAreAskedForBeforeTheyCanGo)
{
    MakeContainer(Dir, "notiz", "alter Text\n", u"geheim");
    Open(QStringLiteral("notiz.vyk"), QStringLiteral("geheim"));
    const std::string Before = PlainBytes("notiz.vyk", u"geheim");
    Keys(Qt::Key_E);
    TypeAtEnd(QStringLiteral(" geändert"));

    // Abbrechen: the window stays, the change too.
    Driver->MessageButton = QStringLiteral("Abbrechen");
    Main->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(Driver->Messages, QStringList{SaveQuestion});
    EXPECT_TRUE(Main->isVisible());
    EXPECT_EQ(Memo2(), QStringLiteral("alter Text geändert"));

    // A second start hands over another container: asked, kept, the other one not opened.
    MakeContainer(Dir, "andere", "andere Notiz\n", u"geheim");
    const String Handed = ToString(Dir / "andere.vyk");
    Main->WMCopyData({0, static_cast<uint32_t>((Handed.size() + 1) * sizeof(char16_t)), Handed.c_str()});
    EXPECT_EQ(Driver->Messages.size(), 2);
    EXPECT_EQ(Memo2(), QStringLiteral("alter Text geändert"));
    EXPECT_EQ(PlainBytes("notiz.vyk", u"geheim"), Before);

    // Speichern: saved, then the window closes.
    Driver->MessageButton = QStringLiteral("Speichern");
    Main->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Main->isVisible());
    EXPECT_EQ(PlainBytes("notiz.vyk", u"geheim"), "alter Text geändert\n");
}

// The original format could not check this password: editing needs the user's word that the text reads
// right, and saving then asks for the password once more.
TEST_F(TMainFormNotesTest, AnUnprovenNoteIsEditedOnlyOnTheUsersWord)
{
    MakeContainer(Dir, "voll", std::string(32, 'v'), u"geheim");
    Open(QStringLiteral("voll.vyk"), QStringLiteral("geheim"));
    Driver->MessageButton = QStringLiteral("Nein");
    Keys(Qt::Key_E);
    EXPECT_EQ(Driver->Messages.size(), 1);
    EXPECT_TRUE(Memo()->isReadOnly());
    Driver->MessageButton = QStringLiteral("Ja");
    Keys(Qt::Key_E);
    EXPECT_FALSE(Memo()->isReadOnly());
    TypeAtEnd(QStringLiteral("!"));
    Driver->Expect(QStringLiteral("InputForm"), TypePassword(QStringLiteral("geheim")));
    Keys(Qt::Key_S);
    EXPECT_TRUE(Driver->AllStepsTaken());
    EXPECT_EQ(PlainBytes("voll.vyk", u"geheim"), std::string(32, 'v') + "!");
}

// Left alone, the window locks: the text, the passwords and the prefill are gone and the page is as at
// start; unsaved changes are held behind the lock, off the screen, and come back for their container's
// password.
TEST_F(TMainFormNotesTest, TheLockForgetsTheTextAndHoldsUnsavedChanges)
{
    MakeContainer(Dir, "notiz", "alter Text\n", u"geheim");
    Open(QStringLiteral("notiz.vyk"), QStringLiteral("geheim"));
    Keys(Qt::Key_E);
    TypeAtEnd(QStringLiteral(" neu"));
    LockAfterSeconds = 1;
    Main->ApplyLockOptions();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Memo2().isEmpty(); }, 10000));
    LockAfterSeconds = 0;
    Main->ApplyLockOptions();
    EXPECT_TRUE(CurrentPassword.empty());
    EXPECT_FALSE(CurrentPasswordProven);
    EXPECT_EQ(Control<QStackedWidget>("PageControl1")->currentIndex(), 0);
    EXPECT_FALSE(TitleMarked()) << "nothing of the note shows, not even its mark";
    EXPECT_EQ(PlainBytes("notiz.vyk", u"geheim"), "alter Text\n");

    // The container opened again with its password: the changes, not the file's text, and still unsaved.
    Click("SpeedButton2");
    DecryptPicked(QStringLiteral("notiz.vyk"), QStringLiteral("geheim"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Driver->AllStepsTaken(); }, 5000));
    EXPECT_EQ(Memo2(), QStringLiteral("alter Text neu"));
    EXPECT_TRUE(TitleMarked());
    Keys(Qt::Key_S);
    EXPECT_EQ(PlainBytes("notiz.vyk", u"geheim"), "alter Text neu\n");
    LockAfterSeconds = 600;
}

// Text copied from a note is marked as a secret for clipboard managers and leaves the clipboard after its
// time. Only a real clipboard says whose text it holds, so this runs on an X server only.
TEST_F(TMainFormNotesTest, CopiedTextIsMarkedSecretAndForgotten)
{
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        GTEST_SKIP() << "the offscreen clipboard does not say whose it is";
    MakeContainer(Dir, "notiz", "kopierter Text\n", u"geheim");
    Open(QStringLiteral("notiz.vyk"), QStringLiteral("geheim"));
    ClipboardClearSeconds = 1;
    Main->ApplyLockOptions();
    Memo()->selectAll();
    Memo()->copy();
    QClipboard* Clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Clipboard->text() == QStringLiteral("kopierter Text"); }, 5000));
    EXPECT_EQ(Clipboard->mimeData()->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArrayLiteral("secret"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Clipboard->text().isEmpty(); }, 10000));
    ClipboardClearSeconds = 30;
    Main->ApplyLockOptions();
}

// The prompt says which container it asks the password for, whichever way the container came.
TEST_F(TMainFormNotesTest, ThePromptNamesTheContainer)
{
    MakeContainer(Dir, "tagebuch", "Eintrag\n", u"geheim");
    QString Caption;
    const auto Answer = [&](QWidget* Window) {
        Caption = Window->findChild<QLabel*>(QStringLiteral("Label1"))->text();
        TypePassword(QStringLiteral("geheim"))(Window);
    };
    Driver->Expect(QStringLiteral("OpenDialog2"), ChooseFiles(ToQString(Dir.Path()), {QStringLiteral("tagebuch.vyk")}));
    Driver->Expect(QStringLiteral("InputForm"), Answer);
    Click("Button2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Driver->AllStepsTaken(); }, 5000));
    EXPECT_EQ(Caption, QStringLiteral("Passwort für tagebuch.vyk:"));
    Caption.clear();
    Driver->Expect(QStringLiteral("InputForm"), Answer);
    const String Handed = ToString(Dir / "tagebuch.vyk");
    Main->WMCopyData({0, static_cast<uint32_t>((Handed.size() + 1) * sizeof(char16_t)), Handed.c_str()});
    EXPECT_EQ(Caption, QStringLiteral("Passwort für tagebuch.vyk:"));
}

// While the memo still takes a long text, it holds only its start: saving then must not write that start
// over the container.
TEST_F(TMainFormNotesTest, APartlyShownTextIsNeverSaved)
{
    std::string Text;
    for (int I = 0; Text.size() < (32u << 20); ++I)
        Text += "Zeile " + std::to_string(I) + "\n";
    MakeContainer(Dir, "gross", Text, u"geheim");
    DecryptPicked(QStringLiteral("gross.vyk"), QStringLiteral("geheim"));
    const std::string Before = ReadFileBytes(Dir / "gross.vyk");
    Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    ASSERT_TRUE(MemoFilling(Memo()));
    QTest::keyClick(Main.get(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(Main.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(Driver->Unexpected.isEmpty()) << "no save dialog";
    EXPECT_TRUE(ReadFileBytes(Dir / "gross.vyk") == Before) << "the container is as it was";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !MemoFilling(Memo()); }, 60000));
}

} // namespace
