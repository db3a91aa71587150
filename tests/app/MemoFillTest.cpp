/*
 * Checks how FillMemo brings a list of lines into a memo: a first part goes in during the call,
 * the rest from the event loop, and MemoFilling tells whether any is still to come. The tests
 * build their lines as QStrings, convert them with FromQString, and turn the event loop themselves
 * until the filling ends. Lines beyond 4096 UTF-16 units are spread over several paragraphs, so
 * those tests use TMemoView and MemoText, whose copied text must not show the cuts. Tests with
 * short lines can compare toPlainText directly.
 */
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/MemoFill.h"
#include "app/MemoView.h"
#include "platform/desktop/QtString.h"
#include "util/StringList.h"

namespace {

// Lines of about 100 bytes, some with umlauts, some empty: Count of them.
TStringList MakeLines(int Count, QStringList& Expected)
{
    // Expected is appended to, not cleared, so a caller that compares against it must pass a list
    // that is empty before the call.
    TStringList Lines;
    for (int I = 0; I < Count; ++I) {
        const QString Line = I % 9 == 0 ? QString() : QStringLiteral("Zeile %1 über Größe ").arg(I).repeated(4);
        Lines.Add(FromQString(Line));
        Expected << Line;
    }
    return Lines;
}

// The filling only advances while events are processed, so this has to turn the loop rather than
// sleep. It has no time limit of its own.
void WaitUntilFilled(const QPlainTextEdit& Memo)
{
    while (MemoFilling(&Memo))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TStringList ToLines(const QStringList& Texts)
{
    TStringList Lines;
    for (const QString& Text : Texts)
        Lines.Add(FromQString(Text));
    return Lines;
}

// The longest paragraph of the memo's document, in UTF-16 units: what one layout has to take at once.
int LongestBlock(const QPlainTextEdit& Memo)
{
    // QTextBlock::length counts the paragraph separator too, hence the 1 taken off: a full
    // paragraph of 4096 characters reports 4097.
    int Longest = 0;
    for (QTextBlock Block = Memo.document()->firstBlock(); Block.isValid(); Block = Block.next())
        Longest = std::max(Longest, Block.length() - 1);
    return Longest;
}

// Base64-like text without a blank, Bytes long.
QString OneWord(qsizetype Bytes)
{
    // The pattern has 28 characters, and one repeat more than the quotient always reaches the
    // length: for 10000 that is 358 repeats, 10024 characters, cut back to 10000.
    QString Text = QStringLiteral("QmFzZTY0K2RhdGEvbWluaWZpZWQ=").repeated(Bytes / 28 + 1);
    Text.truncate(Bytes);
    return Text;
}

} // namespace

TEST(MemoFill, ALongTextShowsItsStartAtOnceAndTheRestFollows)
{
    QPlainTextEdit Memo;
    Memo.setReadOnly(true);
    QStringList Expected;
    FillMemo(&Memo, MakeLines(60000, Expected)); // about 6 MiB
    EXPECT_TRUE(MemoFilling(&Memo));
    // No event has been processed since FillMemo returned, so this is exactly what the call itself
    // put in.
    const QString Start = Memo.toPlainText();
    EXPECT_GT(Start.size(), 1000);
    EXPECT_TRUE(Expected.join(u'\n').startsWith(Start));
    EXPECT_EQ(Memo.textCursor().position(), 0);

    WaitUntilFilled(Memo);
    EXPECT_EQ(Memo.toPlainText(), Expected.join(u'\n'));
    EXPECT_EQ(Memo.textCursor().position(), 0);
    EXPECT_FALSE(Memo.document()->isUndoAvailable());
}

TEST(MemoFill, ClearingOrRefillingTheMemoEndsARunningFill)
{
    QPlainTextEdit Memo;
    QStringList Expected;
    FillMemo(&Memo, MakeLines(60000, Expected));
    ASSERT_TRUE(MemoFilling(&Memo));
    Memo.clear();
    WaitUntilFilled(Memo);
    EXPECT_TRUE(Memo.toPlainText().isEmpty());

    // The second fill starts while the first is still running. A part left over from the first
    // would be added in processEvents below and show up behind the three short lines.
    FillMemo(&Memo, MakeLines(60000, Expected));
    QStringList Short;
    FillMemo(&Memo, MakeLines(3, Short));
    EXPECT_FALSE(MemoFilling(&Memo));
    QCoreApplication::processEvents();
    EXPECT_EQ(Memo.toPlainText(), Short.join(u'\n'));
}

TEST(MemoFill, SelectAllAndCopyGivesBackTheExactText)
{
    const QString Long = OneWord(1024 * 1024);
    const QString Prose = QStringLiteral("Ein Satz über nichts. ").repeated(1000);
    // 6000 UTF-16 units here and 5001 in the next text: both exceed one paragraph, so each must be
    // cut, and no cut may split a surrogate pair.
    const QString Astral = QStringLiteral("\U0001F600").repeated(3000); // four UTF-8 bytes, two UTF-16 units each
    const QString Umlauts = QStringLiteral("ä").repeated(5001);
    QStringList Many;
    for (int I = 0; I < 200; ++I)
        Many << QStringLiteral("Zeile %1").arg(I);
    const struct
    {
        const char* Name;
        QStringList Lines;
    } Cases[] = {
        {"one long line", {Long}},
        {"a long line between short and empty ones",
         {QString(), QStringLiteral("kurz"), Long, QString(), QStringLiteral("danach")}},
        {"prose without a line end", {Prose}},
        {"characters beyond the BMP across the cuts", {Astral, Umlauts}},
        {"separators and spaces of the text's own",
         {QStringLiteral("a\u2028b"), QStringLiteral("c\u2029d"), QStringLiteral("e\uFDD0f\uFDD1"),
          QStringLiteral("nbsp\u00A0hier"), QStringLiteral("\tTab")}},
        {"own separators in a long line",
         {Long.left(6000) + QStringLiteral("\u2029") + Long.left(5000) + QStringLiteral("\u2028x")}},
        {"joined lines after a line of its own",
         QStringList{QStringLiteral("x\u2028y")} + Many + QStringList{Long} + Many},
        {"an empty last line", {QStringLiteral("a"), QString()}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TMemoView Memo;
        FillMemo(&Memo, ToLines(Case.Lines));
        WaitUntilFilled(Memo);
        EXPECT_LE(LongestBlock(Memo), 4096);
        Memo.selectAll();
        Memo.copy();
        const QString Copied = QApplication::clipboard()->text();
        // Line ends stand only between entries: "a" followed by an empty line must copy as "a" and
        // one line end, two characters.
        const QString Expected = Case.Lines.join(u'\n');
        ASSERT_EQ(Copied.size(), Expected.size());
        // Compared as a bool, so a mismatch does not print texts of a megabyte.
        EXPECT_TRUE(Copied == Expected);
    }
}

TEST(MemoFill, APartOfALongLineCopiesWithoutTheCut)
{
    const QString Long = OneWord(10000);
    TMemoView Memo;
    FillMemo(&Memo, ToLines({Long}));
    // The first paragraph holds positions 0 to 4095 and its separator takes 4096, so character
    // 4096 of the line sits at position 4097.
    ASSERT_EQ(Memo.document()->findBlock(4097).position(), 4097) << "the first cut is after 4096 characters";
    QTextCursor Selection(Memo.document());
    Selection.setPosition(4090);
    Selection.setPosition(4100, QTextCursor::KeepAnchor);
    // Ten positions are selected: six characters before the cut, the separator, and three after
    // it. Without the separator nine remain.
    EXPECT_EQ(MemoText(Selection), Long.mid(4090, 9));
}

TEST(MemoFill, TheWindowAnswersWhileALongLineGoesIn)
{
    const QString Line = OneWord(6 * 1024 * 1024);
    TMemoView Memo;
    Memo.resize(640, 400);
    Memo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Memo));

    FillMemo(&Memo, ToLines({Line}));
    ASSERT_TRUE(MemoFilling(&Memo)) << "only the start went in at once";
    const QString Start = Memo.document()->firstBlock().text();
    EXPECT_FALSE(Start.isEmpty());
    EXPECT_TRUE(Line.startsWith(Start));

    // Each turn of the event loop takes a bounded part of the line: an event posted now is handled in
    // the next turn, while the rest still goes in, and again after each later turn.
    int Turns = 0;
    while (MemoFilling(&Memo)) {
        bool Answered = false;
        QTimer::singleShot(0, &Memo, [&Answered] { Answered = true; });
        // The timer writes to a local of this pass, so it must have fired before the pass ends;
        // the assertion below leaves the test otherwise.
        QCoreApplication::processEvents();
        ++Turns;
        ASSERT_TRUE(Answered) << "turn " << Turns;
        // Also ends the loop if the filling never finishes.
        ASSERT_LT(Turns, 100);
    }
    EXPECT_GT(Turns, 1) << "the line went in over several turns";
    EXPECT_LE(LongestBlock(Memo), 4096);
    Memo.repaint();
    // 6 MiB make exactly 1536 full paragraphs, with no empty one at the end.
    EXPECT_EQ(Memo.document()->blockCount(), Line.size() / 4096) << "one paragraph per 4096 characters";
}
