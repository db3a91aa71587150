#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include "app/MemoFill.h"
#include "util/StringList.h"

namespace {

// Lines of about 100 bytes, some with umlauts, some empty: Count of them.
TStringList MakeLines(int Count, QStringList& Expected)
{
    TStringList Lines;
    for (int I = 0; I < Count; ++I) {
        const QString Line = I % 9 == 0 ? QString() : QStringLiteral("Zeile %1 über Größe ").arg(I).repeated(4);
        Lines.Add(Line.toStdU16String());
        Expected << Line;
    }
    return Lines;
}

void WaitUntilFilled(const QPlainTextEdit& Memo)
{
    while (MemoFilling(&Memo))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

TEST(MemoFill, ALongTextShowsItsStartAtOnceAndTheRestFollows)
{
    QPlainTextEdit Memo;
    Memo.setReadOnly(true);
    QStringList Expected;
    FillMemo(&Memo, MakeLines(60000, Expected)); // about 6 MiB
    EXPECT_TRUE(MemoFilling(&Memo));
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

    FillMemo(&Memo, MakeLines(60000, Expected));
    QStringList Short;
    FillMemo(&Memo, MakeLines(3, Short));
    EXPECT_FALSE(MemoFilling(&Memo));
    QCoreApplication::processEvents();
    EXPECT_EQ(Memo.toPlainText(), Short.join(u'\n'));
}
