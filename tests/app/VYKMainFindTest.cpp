#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <string>

#include "MainFormRunFixture.h"
#include "app/MemoFill.h"
#include "util/StringList.h"

namespace {

class TFindDuringRunTest : public TMainFormRunTest
{
protected:
    QWidget* Bar() const { return Control<QWidget>("FindBar"); }
    QLineEdit* Field() const { return Control<QLineEdit>("FindEdit"); }

    // Text of about 16 MiB, long enough that a decryption can be caught half way.
    static std::string LongText()
    {
        std::string Text;
        for (int I = 0; Text.size() < (16u << 20); ++I)
            Text += "Zeile " + std::to_string(I) + "\n";
        return Text;
    }
};

// Escape in the find bar closes the bar only, from its field or one of its buttons, also while a
// decryption runs and the key state sees the key down: the run goes on to its end.
TEST_F(TFindDuringRunTest, EscapeInTheFindBarClosesOnlyTheBar)
{
    const std::string Text = LongText();
    MakeContainer(Dir, "gross", Text, u"pw");
    Click("SpeedButton2");
    for (const char* Within : {"FindEdit", "FindNext"}) {
        SCOPED_TRACE(Within);
        QTest::keyClick(Main.get(), Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(Bar()->isVisible());
        Control<QWidget>(Within)->setFocus();
        bool BarClosed = false;
        WhileFirstFileRuns(
            [&] {
                // As the X keyboard shows it: the key down first, seen by the run while its event is
                // still on the way; then the event; then the key let go.
                // The window is the active one again once the prompt has gone, the focus in the bar.
                QApplication::setActiveWindow(Main.get());
                Control<QWidget>(Within)->setFocus();
                ASSERT_EQ(QApplication::focusWidget(), Control<QWidget>(Within));
                Keys.SetEscapeDown(true);
                QTimer::singleShot(30, [&] {
                    QTest::keyPress(Control<QWidget>(Within), Qt::Key_Escape);
                    BarClosed = !Bar()->isVisible();
                });
                QTimer::singleShot(80, [&] {
                    Keys.SetEscapeDown(false);
                    QTest::keyRelease(Control<QWidget>(Within), Qt::Key_Escape);
                });
            },
            "ProgressBar2");
        {
            TSlowBlocks Slow;
            DecryptPicked(QStringLiteral("gross.vyk"), QStringLiteral("pw"));
        }
        EXPECT_TRUE(ActedMidFile());
        EXPECT_TRUE(QTest::qWaitFor([this] { return !MemoFilling(Control<QPlainTextEdit>("Memo2")); }, 20000));
        EXPECT_TRUE(BarClosed);
        EXPECT_FALSE(Bar()->isVisible());
        EXPECT_EQ(Memo2().size() + 1, static_cast<qsizetype>(Text.size())) << "the decryption ran to its end";
        EXPECT_TRUE(Driver->Messages.isEmpty());
    }
}

} // namespace

namespace {

class TFindInLongTextTest : public TMainFormTest
{
protected:
    void Show(TStringList Lines)
    {
        FillMemo(Memo(), std::move(Lines));
        while (MemoFilling(Memo()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        Click("SpeedButton2");
        QTest::keyClick(Main.get(), Qt::Key_F, Qt::ControlModifier);
    }
    QPlainTextEdit* Memo() const { return Control<QPlainTextEdit>("Memo2"); }
    QLineEdit* Field() const { return Control<QLineEdit>("FindEdit"); }
    QString Note() const { return Control<QLabel>("FindNote")->text(); }
    QString Selected() const { return MemoText(Memo()->textCursor()); }
    bool Settled() const { return Note() != QStringLiteral("Suche läuft…"); }
};

// A long line is shown in pieces; a word across the cut between two of them is found as it stands in the
// line, forward and back, and selected as that word.
TEST_F(TFindInLongTextTest, AMatchAcrossThePiecesOfALongLineIsFound)
{
    TStringList Lines;
    Lines.Add(u"davor");
    Lines.Add(String(4093, u'x') + u"gesucht" + String(6000, u'y'));
    Lines.Add(u"danach");
    Show(std::move(Lines));
    ASSERT_GT(Memo()->document()->blockCount(), 3) << "the long line is in pieces";

    QTest::keyClicks(Field(), QStringLiteral("GESUCHT"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Settled(); }));
    EXPECT_EQ(Selected(), QStringLiteral("gesucht"));
    EXPECT_TRUE(Note().isEmpty());
    for (const bool Backward : {false, true}) {
        SCOPED_TRACE(Backward ? "back" : "forward");
        QTest::keyClick(Field(), Qt::Key_Return, Backward ? Qt::ShiftModifier : Qt::NoModifier);
        ASSERT_TRUE(QTest::qWaitFor([this] { return Settled(); }));
        EXPECT_EQ(Selected(), QStringLiteral("gesucht")) << "the only match, found again round the end";
    }
    QTest::keyClicks(Field(), QStringLiteral("x"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Settled(); }));
    EXPECT_EQ(Note(), QStringLiteral("Nicht gefunden"));

    // The word across the cut, selected in the memo, is what the bar opens with: no line end in it.
    QTest::keyClick(Field(), Qt::Key_Escape);
    QTextCursor Word(Memo()->document());
    Word.setPosition(Memo()->document()->findBlock(6).position() + 4093);
    Word.setPosition(Word.position() + 8, QTextCursor::KeepAnchor); // seven letters and the cut
    Memo()->setTextCursor(Word);
    ASSERT_EQ(Selected(), QStringLiteral("gesucht"));
    QTest::keyClick(Main.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(Field()->text(), QStringLiteral("gesucht"));
}

// In a large text the search goes on in turns: the window takes the next letter meanwhile, which starts
// the search again, and the match is selected once it is reached.
TEST_F(TFindInLongTextTest, ALargeTextIsSearchedInTurns)
{
    TStringList Lines;
    for (int I = 0; I < 400000; ++I)
        Lines.Add(u"Eine Zeile wie jede andere, ohne das Wort, das gesucht wird.");
    Lines.Add(u"Hier steht der Zielbegriff am Ende.");
    Show(std::move(Lines));

    QTest::keyClicks(Field(), QStringLiteral("Zielbeg"));
    EXPECT_EQ(Note(), QStringLiteral("Suche läuft…")) << "the first turn does not search the whole text";
    QTest::keyClicks(Field(), QStringLiteral("riff"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Settled(); }, 30000));
    EXPECT_EQ(Selected(), QStringLiteral("Zielbegriff"));
    EXPECT_TRUE(Note().isEmpty());
}

} // namespace
