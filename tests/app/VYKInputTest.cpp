/*
 * Drives the password prompt through InputPassword and ConfirmPassword over a real main window. A
 * test first registers a step with the driver for the dialog named InputForm and then makes the
 * call, which returns only after the prompt has been answered. The step therefore runs in the
 * middle of the call: it examines the open prompt, types, and ends it with a key or button. What
 * has to be compared later leaves the step through captured locals. The password variable carries
 * the prefill in and the typed text out, and keeps its old value when the prompt is cancelled.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

#include "CaptionsFit.h"
#include "DialogDriver.h"
#include "ScopedEnv.h"
#include "app/VYKInput.h"
#include "app/VYKMain.h"
#include "platform/desktop/QtString.h"

namespace {

// Members are built in this order and destroyed in reverse, so the hive exists before the main
// form is constructed and outlives it, and the driver is gone before the form is.
class TInputPasswordTest : public testing::Test
{
protected:
    TTempHive Hive;
    TMainForm Main;
    TDialogDriver Driver;

    void SetUp() override
    {
        // The prompt is tested over a window that is really on screen; if it does not get there,
        // the ASSERT ends SetUp and the test body does not run.
        Main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main));
    }

    // Looks the field up by its object name. findChild gives null for an unknown name and the
    // callers use the result at once, so renaming the control in the form means changing it here
    // too.
    static QLineEdit* Edit1(QWidget* Prompt) { return Prompt->findChild<QLineEdit*>(QStringLiteral("Edit1")); }
    static QPushButton* Ok(QWidget* Prompt) { return Prompt->findChild<QPushButton*>(QStringLiteral("Button1")); }
};

// Runs one prompt per case and checks both results of the call: the returned bool and the password
// variable. Confirming stores the text exactly as typed, blanks and non-ASCII included; with "alt"
// prefilled and "neu" typed, Escape, Abbruch and the close box return false and leave "alt".
TEST_F(TInputPasswordTest, ResultAndPasswordForEachWayOfEndingThePrompt)
{
    struct TCase
    {
        const char* Name;
        // Serves twice: as the prefill handed in and as the text the field must show when the
        // prompt opens.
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
        // A fresh variable per case, since a confirmed prompt writes into it and would otherwise
        // change the next case's prefill.
        TPassword Password = Case.Before;
        QString Shown;
        Driver.Expect(QStringLiteral("InputForm"), [&](QWidget* Prompt) {
            Shown = Edit1(Prompt)->text();
            EXPECT_EQ(Edit1(Prompt)->echoMode(), QLineEdit::Password);
            // Checked inside the step because it holds only while the prompt is open: the main
            // window takes no input and the global InputForm points to this prompt. Both are
            // checked again after the call, when they must be undone.
            EXPECT_FALSE(Main.isEnabled());
            EXPECT_EQ(InputForm, Prompt);
            if (Case.Typed) {
                // TypePassword returns a function that answers a prompt, so it is called here
                // directly with the open one.
                TypePassword(*Case.Typed, Case.Answer)(Prompt);
            } else {
                KeepPassword(Case.Answer)(Prompt);
            }
        });
        EXPECT_EQ(InputPassword(&Main, Password), Case.Confirmed);
        EXPECT_EQ(Password, Case.After);
        // Compared after the call, so a step that never ran also shows up here when the prefill is
        // not empty.
        EXPECT_EQ(Shown, ToQString(Case.Before));
        EXPECT_TRUE(Main.isEnabled());
        EXPECT_EQ(InputForm, nullptr);
        EXPECT_TRUE(Main.findChildren<TInputForm*>().isEmpty()) << "the prompt is freed";
        EXPECT_TRUE(Driver.AllStepsTaken());
    }
}

// Tab moves the focus from the field to the buttons; Enter presses the button that has the focus, and Ok
// when the field has it.
TEST_F(TInputPasswordTest, EnterPressesTheFocusedButton)
{
    struct TCase
    {
        const char* Name;
        // Number of Tab presses before the key, and also the index of the control expected to have
        // the focus: 0 is Edit1, 1 is Button1, 2 is Button2.
        int Tabs;
        Qt::Key Key;
        bool Confirmed;
    };
    const TCase Cases[] = {
        {"Enter in the field", 0, Qt::Key_Return, true}, {"Enter on Ok", 1, Qt::Key_Return, true},
        {"Enter on Abbruch", 2, Qt::Key_Return, false},  {"keypad Enter on Abbruch", 2, Qt::Key_Enter, false},
        {"Space on Abbruch", 2, Qt::Key_Space, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TPassword Password = u"alt";
        QString Focused;
        Driver.Expect(QStringLiteral("InputForm"), [&](QWidget* Prompt) {
            TypeText(Edit1(Prompt), QStringLiteral("neu"));
            // The focus widget is asked for again on each round, because the Tab before has moved
            // it.
            for (int Tab = 0; Tab < Case.Tabs; ++Tab)
                QTest::keyClick(Prompt->focusWidget(), Qt::Key_Tab);
            // Must be read before the key goes out, as the key ends the prompt.
            Focused = Prompt->focusWidget()->objectName();
            QTest::keyClick(Prompt->focusWidget(), Case.Key);
        });
        EXPECT_EQ(InputPassword(&Main, Password), Case.Confirmed);
        // With two Tabs the key lands on Abbruch, so "neu" is dropped although it was typed and
        // "alt" remains.
        EXPECT_EQ(Password, Case.Confirmed ? u"neu" : u"alt");
        EXPECT_EQ(Focused, QStringList({"Edit1", "Button1", "Button2"}).at(Case.Tabs));
        EXPECT_TRUE(Driver.AllStepsTaken());
    }
}

// Hiding or minimising either window must leave the prompt waiting for its answer.
TEST_F(TInputPasswordTest, HidingOrMinimisingAnswersNothing)
{
    struct TCase
    {
        const char* Name;
        std::function<void(QWidget* Prompt)> Do;
    };
    // Adds the minimised flag to the current state instead of replacing it, so other flags such as
    // maximised stay set.
    const auto Minimise = [](QWidget* Window) { Window->setWindowState(Window->windowState() | Qt::WindowMinimized); };
    const TCase Cases[] = {
        {"main window minimised", [&](QWidget*) { Minimise(&Main); }},
        {"prompt minimised", [&](QWidget* Prompt) { Minimise(Prompt); }},
        {"both minimised", [&](QWidget* Prompt) { Minimise(&Main), Minimise(Prompt); }},
        {"main window hidden", [&](QWidget*) { Main.hide(); }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TPassword Password = u"alt";
        // The first step only disturbs the windows and returns without an answer; the 50 ms let
        // the resulting events be handled while the prompt is open.
        Driver.Expect(QStringLiteral("InputForm"), [&](QWidget* Prompt) {
            Case.Do(Prompt);
            QTest::qWait(50);
        });
        // The second step needs the prompt to be still waiting. Had the disturbance ended it, this
        // step would not be taken, and the result, the password and AllStepsTaken would all fail.
        // It clears only the minimised flag before typing.
        Driver.Expect(QStringLiteral("InputForm"), [&](QWidget* Prompt) {
            Prompt->setWindowState(Prompt->windowState() & ~Qt::WindowMinimized);
            TypePassword(QStringLiteral("neu"))(Prompt);
        });
        EXPECT_TRUE(InputPassword(&Main, Password));
        EXPECT_EQ(Password, u"neu");
        EXPECT_TRUE(Driver.AllStepsTaken());
        EXPECT_TRUE(Main.isVisible() && !Main.isMinimized()) << "the window comes back after the prompt";
    }
}

// ConfirmPassword gets the first password and has it typed again. It compares exactly, so "geheim
// " with a trailing blank is refused like any other text. A mismatch gives one message and false;
// cancelling gives false without a message, even when the text typed was right.
TEST_F(TInputPasswordTest, ConfirmationAsksAgainWithAnEmptyField)
{
    struct TCase
    {
        const char* Name;
        QString Typed;
        TAnswer Answer;
        bool Confirmed;
        QStringList Messages;
    };
    const TCase Cases[] = {
        {"same text", QStringLiteral("geheim"), TAnswer::anEnter, true, {}},
        {"another text",
         QStringLiteral("geheim2"),
         TAnswer::anEnter,
         false,
         {QStringLiteral("Die Passwörter stimmen nicht überein.")}},
        {"differs only by a trailing blank",
         QStringLiteral("geheim "),
         TAnswer::anOkButton,
         false,
         {QStringLiteral("Die Passwörter stimmen nicht überein.")}},
        {"same text, then Abbruch", QStringLiteral("geheim"), TAnswer::anAbbruchButton, false, {}},
        {"same text, then Escape", QStringLiteral("geheim"), TAnswer::anEscape, false, {}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // The driver collects messages across cases, so the list has to start empty for the
        // comparison below.
        Driver.Messages.clear();
        QString Label;
        // Starts with a text the field must not contain, so that the check for an empty field
        // fails if the step never ran.
        QString Shown = QStringLiteral("not shown");
        Driver.Expect(QStringLiteral("InputForm"), [&](QWidget* Prompt) {
            Label = Prompt->findChild<QLabel*>(QStringLiteral("Label1"))->text();
            Shown = Edit1(Prompt)->text();
            EXPECT_EQ(Prompt->windowTitle(), QStringLiteral("Eingabe"));
            TypePassword(Case.Typed, Case.Answer)(Prompt);
        });
        EXPECT_EQ(ConfirmPassword(&Main, u"geheim"), Case.Confirmed);
        EXPECT_EQ(Label, QStringLiteral("Passwort wiederholen:"));
        EXPECT_EQ(Shown, QString()) << "the password is typed again, not shown";
        EXPECT_EQ(Driver.Messages, Case.Messages);
        EXPECT_TRUE(Driver.Unexpected.isEmpty());
        EXPECT_TRUE(Main.isEnabled());
        EXPECT_EQ(InputForm, nullptr);
    }
}

TEST_F(TInputPasswordTest, MinimisedMainWindowIsRestoredForThePrompt)
{
    // A hand-off may ask while the window is minimised: the prompt must not wait unseen behind it.
    Main.setWindowState(Main.windowState() | Qt::WindowMinimized);
    TPassword Password = u"pw";
    // Starts as true so that the check after the call fails unless the step ran and found the main
    // window restored.
    bool MinimisedDuringPrompt = true;
    Driver.Expect(QStringLiteral("InputForm"), [&](QWidget* Prompt) {
        MinimisedDuringPrompt = Main.isMinimized();
        KeepPassword()(Prompt);
    });
    EXPECT_TRUE(InputPassword(&Main, Password));
    EXPECT_FALSE(MinimisedDuringPrompt);
    EXPECT_FALSE(Main.isMinimized());
}

// Follows the Ok button through one editing session: nothing, three blanks, blanks and an "x",
// then three blanks again after Backspace. Ok is enabled only while the "x" is there, and Escape
// at the end leaves the password empty.
TEST_F(TInputPasswordTest, OkOnlyForTextWithMoreThanBlanks)
{
    TPassword Password;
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

// The prefill is judged like typed text, and a tab and the control character U+0001 count as blank
// too. Cancelling must still return these characters unchanged.
TEST_F(TInputPasswordTest, ABlankPrefillLeavesOkDisabled)
{
    TPassword Password = u" \t\x01 ";
    Driver.Expect(QStringLiteral("InputForm"), [&](QWidget* Prompt) {
        EXPECT_FALSE(Ok(Prompt)->isEnabled());
        QTest::keyClick(Edit1(Prompt), Qt::Key_Escape);
    });
    EXPECT_FALSE(InputPassword(&Main, Password));
    EXPECT_EQ(Password, u" \t\x01 ");
}

TEST_F(TInputPasswordTest, RevealButtonShowsTheTextOnlyWhileHeldDown)
{
    TPassword Password = u"geheim";
    Driver.Expect(QStringLiteral("InputForm"), [&](QWidget* Prompt) {
        auto* Reveal = Prompt->findChild<QToolButton*>(QStringLiteral("Speed1"));
        // The right button must reveal the text as well as the left one, and releasing either has
        // to mask it again before the next round.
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

// Pins the look of the prompt: captions, fixed size, first focus and masking. A deliberate change
// of the form's design has to be repeated here.
TEST_F(TInputPasswordTest, DesignedDialog)
{
    TPassword Password;
    Driver.Expect(QStringLiteral("InputForm"), [&](QWidget* Prompt) {
        EXPECT_EQ(Prompt->windowTitle(), QStringLiteral("Eingabe"));
        EXPECT_EQ(Prompt->size(), QSize(306, 113));
        EXPECT_EQ(Prompt->minimumSize(), Prompt->maximumSize()) << "fixed size";
        EXPECT_EQ(Prompt->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("Passwort:"));
        EXPECT_EQ(Ok(Prompt)->text(), QStringLiteral("Ok"));
        EXPECT_EQ(Prompt->findChild<QPushButton*>(QStringLiteral("Button2"))->text(), QStringLiteral("Abbruch"));
        EXPECT_EQ(Prompt->focusWidget(), Edit1(Prompt)) << "typing goes to the password";
        EXPECT_EQ(CutCaptions(*Prompt), "");
        auto* Reveal = Prompt->findChild<QToolButton*>(QStringLiteral("Speed1"));
        EXPECT_FALSE(Reveal->toolTip().isEmpty());
        EXPECT_FALSE(Reveal->accessibleName().isEmpty()) << "a screen reader can name the icon-only button";
        // Three characters that take one, two and three bytes in UTF-8; the mask must show three
        // stars, not six.
        TypeText(Edit1(Prompt), QStringLiteral("aé€"));
        EXPECT_EQ(Edit1(Prompt)->displayText(), QStringLiteral("***")) << "masked with '*', one per character";
        KeepPassword(TAnswer::anEscape)(Prompt);
    });
    EXPECT_FALSE(InputPassword(&Main, Password));
}

} // namespace
