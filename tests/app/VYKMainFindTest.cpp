#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <string>

#include "MainFormRunFixture.h"
#include "app/MemoFill.h"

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
                // As a person presses it: the key event first, then the key held for a moment.
                QTest::keyPress(Control<QWidget>(Within), Qt::Key_Escape);
                BarClosed = !Bar()->isVisible();
                Keys.SetEscapeDown(true);
                QTimer::singleShot(50, [this, Within] {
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
