/*
 * Drives the main window with simulated keys, clicks and hover events and checks the captions,
 * focus, selections, tooltips and sizes that result. The fixture shows a new window over a
 * temporary folder for each test. Dialogs and message boxes block the click or call that opens
 * them, so each test first hands the driver a step or an OnMessage callback, then triggers the
 * dialog. The callback inspects the dialog while it is open and stores its findings in locals,
 * which are mostly checked after the triggering call returns. TFindBarTest adds a fixed memo text
 * whose character positions its tests rely on.
 */
#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QTextCursor>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

#include "MainFormFixture.h"
#include "app/ElidedLabel.h"
#include "app/FileCauseText.h"
#include "app/FileDialogView.h"
#include "app/FileMessage.h"
#include "app/MemoFill.h"
#include "app/PaintedIcons.h"
#include "app/VYKInput.h"
#include "platform/desktop/QtString.h"

// What the main window shows and how it is worked with the keyboard: its captions, the find bar, Enter
// on its buttons, the names it gives to screen readers. Offscreen and again under a window manager.
namespace {

// The message box on screen, if any.
QMessageBox* OpenMessageBox()
{
    // Hidden boxes can still be among the top-level widgets, so visibility is tested as well as
    // the type. The result is null when no box is shown; the tests here call this from OnMessage,
    // while a box is open.
    for (QWidget* Window : QApplication::topLevelWidgets()) {
        if (auto* Box = qobject_cast<QMessageBox*>(Window); Box != nullptr && Box->isVisible())
            return Box;
    }
    return nullptr;
}

// The tooltip that hovering over Control shows, or an empty text.
QString HoverTip(QWidget* Control)
{
    // QToolTip holds one tip for the whole application, so an earlier one is dismissed before
    // asking for this one. The event is sent directly and handled before sendEvent returns, so no
    // hover delay has to be waited for.
    QToolTip::hideText();
    const QPoint Centre = Control->rect().center();
    QHelpEvent Hover(QEvent::ToolTip, Centre, Control->mapToGlobal(Centre));
    QApplication::sendEvent(Control, &Hover);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

using TMainViewsTest = TMainFormTest;

TEST_F(TMainViewsTest, ALongFileNameShowsOnOneElidedLineAndNeverWidensTheWindow)
{
    const QSize Before = Main->size();
    // 22 characters, 191 times "x" and 15 more make 228, and ".txt" brings the file name to 232.
    // MakeContainer appends ".plain" for its temporary input, which gives 234 and still fits the
    // usual limit of 255 bytes for a file name. The "&" followed by a space matters for the key
    // check further down.
    const std::string Name = "Protokoll der Sitzung " + std::string(191, 'x') + " Ende & Schluss";
    ASSERT_EQ(Name.size() + 4, 232u);
    Dir.WriteFile(Name + ".txt", "Text");
    MakeContainer(Dir, Name, "Inhalt", u"pw");

    int WidthDuringBatch = 0;
    QString Label1DuringBatch;
    Driver->OnMessage = [&](const QString&) {};
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, [&] {
        // "Dateiliste:" is the label's caption at rest, so only moments when the label shows
        // something else are sampled. The maximum is kept because a window that widened for a
        // moment and shrank back would pass a check made only at the end.
        if (Label1() != QStringLiteral("Dateiliste:")) {
            Label1DuringBatch = Label1();
            WidthDuringBatch = std::max(WidthDuringBatch, Main->width());
        }
    });
    // An interval of 0 fires whenever the event loop has nothing else to do, so samples are taken
    // each time the window handles its events during the batch.
    Watch.start(0);
    EncryptBatch({QString::fromStdString(Name + ".txt")}, QStringLiteral("pw"));
    Watch.stop();
    // Button2 is on the decryption page, so that page must be in front before DecryptPicked clicks
    // it.
    Click("SpeedButton2");
    DecryptPicked(QString::fromStdString(Name + ".vyk"), QStringLiteral("pw"));
    QCoreApplication::processEvents();

    const QString Whole = QStringLiteral("Dateiinhalt (%1.vyk):").arg(QString::fromStdString(Name));
    EXPECT_EQ(Label2(), Whole) << "the text keeps the whole name";
    EXPECT_EQ(Main->size(), Before) << "the window kept its size";
    EXPECT_LE(WidthDuringBatch, Before.width()) << Label1DuringBatch.toStdString();
    EXPECT_LT(Main->minimumSizeHint().width(), Main->screen()->availableGeometry().width());
    auto* Label = Control<TElidedLabel>("Label2");
    EXPECT_EQ(Label->height(), 19) << "one line, as designed";
    EXPECT_TRUE(Label->Elided());
    EXPECT_EQ(HoverTip(Label), Whole) << "the whole name as tooltip";

    // The "&" of the name is no key that moves the focus.
    Control<QAbstractButton>("Button2")->setFocus();
    // In a label with a buddy, an unescaped "& " would make Alt+Space a shortcut that focuses the
    // buddy. Label2's buddy is Memo2, so the focus is first put on Button2 and must not have moved
    // to the memo after the key.
    QTest::keyClick(Main.get(), Qt::Key_Space, Qt::AltModifier);
    EXPECT_FALSE(Control<QWidget>("Memo2")->hasFocus());

    Click("SpeedButton1");
    EXPECT_EQ(HoverTip(Control<TElidedLabel>("Label1")), QString()) << "a caption that fits has no tooltip";
}

TEST_F(TMainViewsTest, EnterPressesTheFocusedButton)
{
    Dir.WriteFile("a.txt", "Text");
    const struct
    {
        // Page 0 holds the encryption controls and page 1 the decryption ones. SpeedButton2 and
        // SpeedButton1 switch between them, while the buttons that open a dialog must leave the
        // page as it was, since the dialog is rejected.
        const char* Button;
        int PageBefore;
        const char* Dialog; // the dialog that the button opens, or none
        int PageAfter;
    } Cases[] = {
        {"SpeedButton2", 0, nullptr, 1},  {"SpeedButton1", 1, nullptr, 0},  {"SpeedButton3", 0, "OptionsForm", 0},
        {"Button1", 0, "OpenDialog1", 0}, {"Button2", 1, "OpenDialog2", 1},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Button);
        // The page is set directly rather than by a click, so a case does not depend on how the
        // one before it ended. It comes before the focus, because a button on a hidden page cannot
        // take it.
        Control<QStackedWidget>("PageControl1")->setCurrentIndex(Case.PageBefore);
        auto* Button = Control<QAbstractButton>(Case.Button);
        // The window is active again once the dialog of the case before is gone.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // Activation is up to the window system and may come late, so both requests are
                // repeated at every poll until the focus has really arrived.
                Main->activateWindow();
                Button->setFocus();
                return Button->hasFocus();
            },
            2000));
        bool Opened = false;
        if (Case.Dialog != nullptr) {
            // The step is registered only for buttons that open a dialog. It must be in place
            // before the key press, which does not return until the dialog has been rejected.
            Driver->Expect(QString::fromLatin1(Case.Dialog), [&](QWidget* Dialog) {
                Opened = true;
                qobject_cast<QDialog*>(Dialog)->reject();
            });
        }
        QTest::keyClick(Button, Qt::Key_Return);
        EXPECT_EQ(Page(), Case.PageAfter);
        EXPECT_EQ(Opened, Case.Dialog != nullptr);
        EXPECT_TRUE(Driver->AllStepsTaken());
    }
    EXPECT_TRUE(Driver->Unexpected.isEmpty());
}

TEST_F(TMainViewsTest, ListAndMemoAreNamedByTheirLabels)
{
    const struct
    {
        const char* Control;
        const char* Name;
        const char* Label;
    } Cases[] = {{"ListBox1", "Dateiliste", "Label1"}, {"Memo2", "Dateiinhalt", "Label2"}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Control);
        QAccessibleInterface* Accessible = QAccessible::queryAccessibleInterface(Control<QWidget>(Case.Control));
        ASSERT_NE(Accessible, nullptr);
        // The name for screen readers comes without the colon that the visible caption carries:
        // "Dateiliste" for the label "Dateiliste:".
        EXPECT_EQ(Accessible->text(QAccessible::Name), QString::fromUtf8(Case.Name));
        EXPECT_EQ(Control<QLabel>(Case.Label)->buddy(), Control<QWidget>(Case.Control));
    }
    EXPECT_EQ(Control<QToolButton>("SpeedButton3")->toolTip(), QStringLiteral("Optionen (Strg+,)"));
}

TEST_F(TMainViewsTest, RefusedPasswordIsToldInGermanAndTheLastOneStays)
{
    Dir.WriteFile("a.txt", "Text");
    CurrentPassword = u"alt";
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    // The icon has to be read here, while the box is open; after EncryptBatch returns there is no
    // box left to ask.
    Driver->OnMessage = [&](const QString&) { Icon = OpenMessageBox()->icon(); };
    // The Cyrillic password is refused after the first typing, so no second prompt appears.
    // Passing false keeps EncryptBatch from registering a second step, which would stay untaken
    // and fail the check in TearDown.
    EncryptBatch({QStringLiteral("a.txt")}, QStringLiteral("пароль"), false);

    ASSERT_EQ(Driver->Messages.size(), 1);
    EXPECT_EQ(Driver->Messages.first(), QStringLiteral("Das Passwort enthält Zeichen, die es in Windows-1252 nicht "
                                                       "gibt. Es wurde keine Datei verschlüsselt."));
    EXPECT_EQ(Icon, QMessageBox::Warning);
    EXPECT_EQ(CurrentPassword, u"alt") << "the next prompt offers the last password again";
    EXPECT_FALSE(fs::exists(Dir / "a.vyk"));
}

// ---- Finding in the shown text ------------------------------------------------------------------------------

class TFindBarTest : public TMainFormTest
{
protected:
    void SetUp() override
    {
        TMainFormTest::SetUp();
        TStringList Lines;
        // Each line break counts as one character, so the lines start at 0, 10, 25 and 26. That
        // puts the three matches for "zwei" at 5, 15 and 26, and the whole text is 9 + 1 + 14 + 1
        // + 0 + 1 + 12 = 38 characters long.
        for (const char* Line : {"eins zwei", "drei ZWEI vier", "", "zwei am Ende"})
            Lines.Add(FromQString(QString::fromUtf8(Line)));
        FillMemo(Control<QPlainTextEdit>("Memo2"), std::move(Lines));
        Click("SpeedButton2");
    }
    QWidget* Bar() const { return Control<QWidget>("FindBar"); }
    QLineEdit* Field() const { return Control<QLineEdit>("FindEdit"); }
    // Where the memo's selection stands, and what it holds.
    std::pair<int, QString> Selection() const
    {
        const QTextCursor Cursor = Control<QPlainTextEdit>("Memo2")->textCursor();
        // selectionStart is the lower end of the selection whichever way it was made, so searching
        // forwards and backwards can be compared with the same numbers.
        return {Cursor.selectionStart(), Cursor.selectedText()};
    }
    void OpenWithKeys() { QTest::keyClick(Main.get(), Qt::Key_F, Qt::ControlModifier); }
};

TEST_F(TFindBarTest, CtrlFOpensTheBarAndEnterWalksThroughTheMatches)
{
    ASSERT_FALSE(Bar()->isVisible());
    OpenWithKeys();
    ASSERT_TRUE(Bar()->isVisible());
    EXPECT_TRUE(Field()->hasFocus());

    QTest::keyClicks(Field(), QStringLiteral("zwei"));
    EXPECT_EQ(Selection(), std::make_pair(5, QStringLiteral("zwei"))) << "found while typing";
    QTest::keyClick(Field(), Qt::Key_Return);
    EXPECT_EQ(Selection(), std::make_pair(15, QStringLiteral("ZWEI"))) << "letter case does not count";
    QTest::keyClick(Field(), Qt::Key_Return);
    EXPECT_EQ(Selection(), std::make_pair(26, QStringLiteral("zwei")));
    QTest::keyClick(Field(), Qt::Key_Return);
    EXPECT_EQ(Selection(), std::make_pair(5, QStringLiteral("zwei"))) << "round the end";
    QTest::keyClick(Field(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(Selection(), std::make_pair(26, QStringLiteral("zwei"))) << "Shift+Enter goes back, round the start";
    QTest::mouseClick(Control<QToolButton>("FindPrevious"), Qt::LeftButton);
    EXPECT_EQ(Selection(), std::make_pair(15, QStringLiteral("ZWEI")));
    QTest::mouseClick(Control<QToolButton>("FindNext"), Qt::LeftButton);
    EXPECT_EQ(Selection().first, 26);
    EXPECT_TRUE(Control<QLabel>("FindNote")->text().isEmpty());

    // The field now holds "zweix", which is nowhere in the text.
    QTest::keyClicks(Field(), QStringLiteral("x"));
    EXPECT_EQ(Control<QLabel>("FindNote")->text(), QStringLiteral("Nicht gefunden"));
    EXPECT_EQ(Selection().first, 26) << "the last match stays selected";

    QTest::keyClick(Field(), Qt::Key_Escape);
    EXPECT_FALSE(Bar()->isVisible());
    EXPECT_TRUE(Control<QPlainTextEdit>("Memo2")->hasFocus());
    EXPECT_EQ(Memo2().size(), 38) << "finding changes nothing in the text";
}

TEST_F(TFindBarTest, OnlyTheDecryptionPageHasTheBar)
{
    Click("SpeedButton1");
    OpenWithKeys();
    EXPECT_FALSE(Bar()->isVisible());
    Click("SpeedButton2");
    QTextCursor Word(Control<QPlainTextEdit>("Memo2")->document());
    // Positions 10 to 14 cover "drei", the first word of the second line. KeepAnchor leaves the
    // anchor at 10, so the second call selects instead of just moving the cursor.
    Word.setPosition(10);
    Word.setPosition(14, QTextCursor::KeepAnchor);
    Control<QPlainTextEdit>("Memo2")->setTextCursor(Word);
    OpenWithKeys();
    EXPECT_EQ(Field()->text(), QStringLiteral("drei")) << "the selection is what to find";
    // The word taken over is also selected in the field, so that typing replaces it at once.
    EXPECT_EQ(Field()->selectedText(), QStringLiteral("drei"));
    QTest::mouseClick(Control<QToolButton>("FindClose"), Qt::LeftButton);
    EXPECT_FALSE(Bar()->isVisible());
}

} // namespace

namespace {

// ---- Message boxes and the file dialog ------------------------------------------------------------------

TEST_F(TMainViewsTest, MessageBoxesShowEachReasonOnOneLine)
{
    // The loop visits every value between the two ends, so a cause added outside them is not
    // covered until the bounds are changed.
    for (int Cause = fcNone; Cause <= fcCollision; ++Cause) {
        const QString Reason = FileCauseText(static_cast<TFileCause>(Cause));
        SCOPED_TRACE(Reason.toStdString());
        bool Whole = false;
        int Width = 0;
        Driver->OnMessage = [&](const QString&) {
            // Measured as a person sees it: once the box is on screen with its layout done, which on a
            // busy machine comes a little after it turns visible.
            QWidget* Box = OpenMessageBox();
            // A failed ASSERT leaves only this callback. Whole is then still false, so the check
            // after ShowFileMessage fails too.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(Box));
            QCoreApplication::sendPostedEvents(Box, QEvent::LayoutRequest);
            // This is the object name that Qt itself gives to the label with a message box's
            // informative text.
            auto* Detail = Box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
            ASSERT_NE(Detail, nullptr);
            Width = Detail->contentsRect().width();
            // If the label is narrower than the reason set on a single line, the text would have
            // to wrap or be cut.
            Whole = Width >= Detail->fontMetrics().horizontalAdvance(Reason);
        };
        ShowFileMessage(Main.get(), DecryptionFailed, QStringLiteral("Notizen.vyk"), Reason);
        EXPECT_TRUE(Whole) << Width;
    }
}

// The program's own icons are drawn at the size and scale asked for, so they stay sharp at a scale of 2;
// the options' gear stands in where the desktop has no settings icon, instead of a list.
TEST_F(TMainViewsTest, OwnIconsAreSharpAtEveryScale)
{
    const QIcon List = Main->style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    const struct
    {
        const char* Name;
        QIcon Icon;
    } Cases[] = {
        {"reveal eye", RevealIcon(Main->palette())},
        {"settings gear", SettingsIcon(Main->palette())},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        for (const qreal Scale : {1.0, 2.0, 3.0}) {
            const QPixmap Drawn = Case.Icon.pixmap(QSize(16, 16), Scale);
            // The size asked for is in logical pixels and the pixmap's size in device pixels: 16
            // by 16 at a scale of 2 must give 32 by 32. A smaller pixmap would be stretched on
            // screen and look blurred.
            EXPECT_EQ(Drawn.size(), QSize(16, 16) * Scale) << Scale;
            EXPECT_NE(Drawn.toImage(), QImage(Drawn.size(), Drawn.toImage().format())) << "something is drawn";
        }
        EXPECT_NE(Case.Icon.pixmap(QSize(20, 20)).toImage(), List.pixmap(QSize(20, 20)).toImage());
    }
    TInputForm Prompt(Main.get());
    EXPECT_EQ(Prompt.findChild<QToolButton*>(QStringLiteral("Speed1"))->icon().pixmap(QSize(16, 16), 2.0).size(),
              QSize(32, 32));
}

// Every box answers with the caption that the prompt and the options use.
TEST_F(TMainViewsTest, MessageBoxesSayOkAsThePromptDoes)
{
    QStringList Captions;
    Driver->OnMessage = [&](const QString&) {
        // The captions of all buttons are collected, so a box with a second button would make the
        // list longer than the three expected entries.
        for (const QAbstractButton* Button : OpenMessageBox()->buttons())
            Captions << Button->text();
    };
    ShowFileMessage(Main.get(), DecryptionFailed, QStringLiteral("Notizen.vyk"), QStringLiteral("Grund"));
    // The second typing of a new password differs; then one that Windows-1252 cannot hold.
    Dir.WriteFile("a.txt", "Text");
    Driver->Expect(QStringLiteral("OpenDialog1"), ChooseFiles(ToQString(Dir.Path()), {QStringLiteral("a.txt")}));
    // The two prompts are registered by hand because EncryptBatch would type the same password
    // twice, and here the two typings must differ.
    Driver->Expect(QStringLiteral("InputForm"), TypePassword(QStringLiteral("neu")));
    Driver->Expect(QStringLiteral("InputForm"), TypePassword(QStringLiteral("anders")));
    Click("Button1");
    EncryptBatch({QStringLiteral("a.txt")}, QStringLiteral("\u041A\u043B\u044E\u0447"), false);
    EXPECT_EQ(Driver->Messages.size(), 3);
    EXPECT_EQ(Captions, QStringList(3, QStringLiteral("Ok")));
}

TEST_F(TMainViewsTest, FileDialogShowsGermanSizesAndDatesInColumnsThatFit)
{
    // 1536 bytes are 1.5 times 1024, which the size column must show as "1,5 kB", with a decimal
    // comma.
    Dir.WriteFile("klein.vyk", std::string(1536, 'x'));
    const QDateTime Modified = QFileInfo(ToQString(Dir / "klein.vyk")).lastModified();
    QStringList Shown;
    QString Cut;
    Driver->Expect(QStringLiteral("OpenDialog2"), [&](QWidget* Window) {
        auto* Dialog = qobject_cast<QFileDialog*>(Window);
        Dialog->setDirectory(ToQString(Dir.Path()));
        auto* View = Dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        auto* Model = qobject_cast<QFileSystemModel*>(View->model());
        QModelIndex File;
        // QFileSystemModel reads the folder in the background, so the index is looked up anew at
        // each poll until it is valid and the size is known. EXPECT is used rather than ASSERT so
        // that a timeout still reaches reject() below and the dialog does not stay open.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return (File = Model->index(ToQString(Dir / "klein.vyk"))).isValid() && Model->size(File) > 0; },
            5000));
        // The model's columns are name, size, type and date of change, so the step of 2 picks size
        // and date and passes over the type.
        for (int Column = 1; Column <= 3; Column += 2)
            Shown << GermanFileDetail(File.siblingAtColumn(Column));
        for (int Column = 0; Column <= 3; ++Column) {
            const QString Text = Column == 0 ? File.data().toString() : GermanFileDetail(File.siblingAtColumn(Column));
            // A column must hold its text plus 8 pixels to spare; those that do not are collected
            // in Cut with their width, so that a failure names them.
            if (View->header()->sectionSize(Column) < View->fontMetrics().horizontalAdvance(Text) + 8)
                Cut += Text + QStringLiteral(" in ") + QString::number(View->header()->sectionSize(Column)) + u' ';
        }
        if (View->header()->length() > View->viewport()->width())
            Cut += QStringLiteral("wider than the view");
        Dialog->reject();
    });
    Click("SpeedButton2");
    Click("Button2");
    EXPECT_EQ(Shown, QStringList({QStringLiteral("1,5 kB"), Modified.toString(QStringLiteral("dd.MM.yyyy HH:mm"))}));
    EXPECT_EQ(Cut, QString());
}

} // namespace
