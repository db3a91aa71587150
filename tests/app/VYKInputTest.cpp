#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <optional>

#include "CaptionsFit.h"
#include "DialogDriver.h"
#include "ScopedEnv.h"
#include "app/VYKInput.h"
#include "app/VYKMain.h"

namespace {

class TInputPasswordTest : public testing::Test
{
protected:
    TTempHive Hive;
    TMainForm Main;
    TDialogDriver Driver;

    void SetUp() override
    {
        Main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main));
    }

    static QLineEdit* Edit1(QWidget* Prompt) { return Prompt->findChild<QLineEdit*>(QStringLiteral("Edit1")); }
    static QPushButton* Ok(QWidget* Prompt) { return Prompt->findChild<QPushButton*>(QStringLiteral("Button1")); }
};

TEST_F(TInputPasswordTest, ResultAndPasswordForEachWayOfEndingThePrompt)
{
    struct TCase
    {
        const char* Name;
        String Before;
        std::optional<QString> Typed; // nullopt: the prefilled text is kept
        TAnswer Answer;
        bool Confirmed;
        String After;
    };
    const TCase Cases[] = {
        {"typed and Ok", u"", QStringLiteral("geheim"), TAnswer::anOkButton, true, u"geheim"},
        {"prefilled and Enter", u"alt", std::nullopt, TAnswer::anEnter, true, u"alt"},
        {"blanks kept as typed", u"alt", QStringLiteral("  mit Leer "), TAnswer::anEnter, true, u"  mit Leer "},
        {"non-ASCII kept", u"", QStringLiteral("Grüße€"), TAnswer::anEnter, true, u"Grüße€"},
        {"Escape after editing", u"alt", QStringLiteral("neu"), TAnswer::anEscape, false, u"alt"},
        {"Abbruch after editing", u"alt", QStringLiteral("neu"), TAnswer::anAbbruchButton, false, u"alt"},
        {"close box after editing", u"alt", QStringLiteral("neu"), TAnswer::anCloseBox, false, u"alt"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        String Password = Case.Before;
        QString Shown;
        Driver.Expect(QStringLiteral("InputForm"), [&](QWidget* Prompt) {
            Shown = Edit1(Prompt)->text();
            EXPECT_EQ(Edit1(Prompt)->echoMode(), QLineEdit::Password);
            EXPECT_FALSE(Main.isEnabled());
            EXPECT_EQ(InputForm, Prompt);
            if (Case.Typed) {
                TypePassword(*Case.Typed, Case.Answer)(Prompt);
            } else {
                KeepPassword(Case.Answer)(Prompt);
            }
        });
        EXPECT_EQ(InputPassword(&Main, Password), Case.Confirmed);
        EXPECT_EQ(Password, Case.After);
        EXPECT_EQ(Shown, QString::fromStdU16String(Case.Before));
        EXPECT_TRUE(Main.isEnabled());
        EXPECT_EQ(InputForm, nullptr);
        EXPECT_TRUE(Main.findChildren<TInputForm*>().isEmpty()) << "the prompt is freed";
        EXPECT_TRUE(Driver.AllStepsTaken());
    }
}

TEST_F(TInputPasswordTest, MinimisedMainWindowIsRestoredForThePrompt)
{
    // A hand-off may ask while the window is minimised: the prompt must not wait unseen behind it.
    Main.setWindowState(Main.windowState() | Qt::WindowMinimized);
    String Password = u"pw";
    bool MinimisedDuringPrompt = true;
    Driver.Expect(QStringLiteral("InputForm"), [&](QWidget* Prompt) {
        MinimisedDuringPrompt = Main.isMinimized();
        KeepPassword()(Prompt);
    });
    EXPECT_TRUE(InputPassword(&Main, Password));
    EXPECT_FALSE(MinimisedDuringPrompt);
    EXPECT_FALSE(Main.isMinimized());
}

TEST_F(TInputPasswordTest, OkOnlyForTextWithMoreThanBlanks)
{
    String Password;
    Driver.Expect(QStringLiteral("InputForm"), [&](QWidget* Prompt) {
        EXPECT_FALSE(Ok(Prompt)->isEnabled()) << "empty at first";
        QTest::keyClicks(Edit1(Prompt), QStringLiteral("   "));
        EXPECT_FALSE(Ok(Prompt)->isEnabled()) << "blanks only";
        QTest::keyClick(Edit1(Prompt), Qt::Key_Return);
        EXPECT_TRUE(Prompt->isVisible()) << "Enter does nothing while Ok is disabled";
        QTest::keyClicks(Edit1(Prompt), QStringLiteral("x"));
        EXPECT_TRUE(Ok(Prompt)->isEnabled());
        QTest::keyClick(Edit1(Prompt), Qt::Key_Backspace);
        EXPECT_FALSE(Ok(Prompt)->isEnabled()) << "blank again";
        QTest::keyClick(Edit1(Prompt), Qt::Key_Escape);
    });
    EXPECT_FALSE(InputPassword(&Main, Password));
    EXPECT_EQ(Password, u"");
}

TEST_F(TInputPasswordTest, ABlankPrefillLeavesOkDisabled)
{
    String Password = u" \t\x01 ";
    Driver.Expect(QStringLiteral("InputForm"), [&](QWidget* Prompt) {
        EXPECT_FALSE(Ok(Prompt)->isEnabled());
        QTest::keyClick(Edit1(Prompt), Qt::Key_Escape);
    });
    EXPECT_FALSE(InputPassword(&Main, Password));
    EXPECT_EQ(Password, u" \t\x01 ");
}

TEST_F(TInputPasswordTest, RevealButtonShowsTheTextOnlyWhileHeldDown)
{
    String Password = u"geheim";
    Driver.Expect(QStringLiteral("InputForm"), [&](QWidget* Prompt) {
        auto* Reveal = Prompt->findChild<QToolButton*>(QStringLiteral("Speed1"));
        for (Qt::MouseButton Button : {Qt::LeftButton, Qt::RightButton}) {
            SCOPED_TRACE(Button);
            QTest::mousePress(Reveal, Button);
            EXPECT_EQ(Edit1(Prompt)->echoMode(), QLineEdit::Normal);
            QTest::mouseRelease(Reveal, Button);
            EXPECT_EQ(Edit1(Prompt)->echoMode(), QLineEdit::Password);
        }
        EXPECT_FALSE(Reveal->icon().isNull()) << "a picture, no caption";
        KeepPassword()(Prompt);
    });
    EXPECT_TRUE(InputPassword(&Main, Password));
    EXPECT_EQ(Password, u"geheim");
}

TEST_F(TInputPasswordTest, DesignedDialog)
{
    String Password;
    Driver.Expect(QStringLiteral("InputForm"), [&](QWidget* Prompt) {
        EXPECT_EQ(Prompt->windowTitle(), QStringLiteral("Eingabe"));
        EXPECT_EQ(Prompt->size(), QSize(306, 113));
        EXPECT_EQ(Prompt->minimumSize(), Prompt->maximumSize()) << "fixed size";
        EXPECT_EQ(Prompt->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("Passwort:"));
        EXPECT_EQ(Ok(Prompt)->text(), QStringLiteral("Ok"));
        EXPECT_EQ(Prompt->findChild<QPushButton*>(QStringLiteral("Button2"))->text(), QStringLiteral("Abbruch"));
        EXPECT_EQ(Prompt->focusWidget(), Edit1(Prompt)) << "typing goes to the password";
        EXPECT_EQ(CutCaptions(*Prompt), "");
        KeepPassword(TAnswer::anEscape)(Prompt);
    });
    EXPECT_FALSE(InputPassword(&Main, Password));
}

} // namespace
