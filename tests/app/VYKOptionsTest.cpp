/*
 * Drives the options dialog from the main window's tool button and checks how three global flags
 * pass between its check boxes, memory and the registry. Dialog tests queue an action with a
 * TDialogDriver before they click, because the click opens the dialog and the checks after it
 * expect the dialog to be gone already. The registry tests skip the dialog and call WriteOptions
 * and ReadOptions with the main form's FormManager1. The flags and AppRegistryKey are
 * process-wide, so the fixture sets them before a test and resets them afterwards.
 */
#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

#include "CaptionsFit.h"
#include "DialogDriver.h"
#include "ScopedEnv.h"
#include "app/VYKMain.h"
#include "app/VYKOptions.h"
#include "app/VYKVariables.h"
#include "formmanager/FormManager.h"
#include "platform/registry/Registry.h"
#include "util/Unicode.h"

namespace {

const String ApplicationKey = u"Software\\Brelmacore\\Kelbraxo\\1.0";

class TOptionsTest : public testing::Test
{
protected:
    // As a member it is built before SetUp and destroyed after TearDown, so a test's forms and
    // registry calls all run within its lifetime. The check for a missing application key relies
    // on starting without one.
    TTempHive Hive;

    void SetUp() override
    {
        AppRegistryKey = ApplicationKey;
        DeleteAfterEncrypt = false;
        UseSecondFormat = false;
        RefuseOriginalFormat = false;
    }
    void TearDown() override
    {
        // Clears the globals again so that tests of other suites in the same process don't inherit
        // this key or a flag left on.
        AppRegistryKey.clear();
        DeleteAfterEncrypt = false;
        UseSecondFormat = false;
        RefuseOriginalFormat = false;
    }
};

// The first two answers confirm the dialog, and the other three must discard the change.
enum class TOptionsAnswer { oaOk, oaEnter, oaAbbruch, oaEscape, oaCloseBox };

// Each case toggles the box once, so the flag ends inverted if the answer confirms and unchanged
// if it doesn't. For "switch off, Escape" the flag is true, the box opens ticked, the click clears
// it, and Escape leaves the flag true.
TEST_F(TOptionsTest, DialogTakesTheCheckBoxOverOnlyWhenConfirmed)
{
    struct TCase
    {
        const char* Name;
        bool Before;
        TOptionsAnswer Answer;
        bool After;
    };
    const TCase Cases[] = {
        {"switch on, Ok", false, TOptionsAnswer::oaOk, true},
        {"switch off, Enter", true, TOptionsAnswer::oaEnter, false},
        {"switch on, Abbruch", false, TOptionsAnswer::oaAbbruch, false},
        {"switch off, Escape", true, TOptionsAnswer::oaEscape, true},
        {"switch on, close box", false, TOptionsAnswer::oaCloseBox, false},
    };
    TMainForm Main;
    Main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main));
    TDialogDriver Driver;
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        DeleteAfterEncrypt = Case.Before;
        // Starts as the opposite of the expected value, so the later comparison fails if the
        // action never ran.
        bool Shown = !Case.Before;
        // The lambda holds Case and Shown by reference. That works because it runs during the
        // click below, while both still exist.
        Driver.Expect(QStringLiteral("OptionsForm"), [&](QWidget* Dialog) {
            EXPECT_EQ(OptionsForm, Dialog);
            auto* CheckBox = Dialog->findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
            Shown = CheckBox->isChecked();
            // Clicks near the left edge at half height, where the tick mark is. The middle of a
            // wide check box can lie beyond its text, where Qt ignores the click.
            QTest::mouseClick(CheckBox, Qt::LeftButton, {}, QPoint(5, CheckBox->height() / 2));
            switch (Case.Answer) {
            case TOptionsAnswer::oaOk:
                QTest::mouseClick(Dialog->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
                break;
            case TOptionsAnswer::oaEnter:
                // The key goes to the dialog itself and not to a focused button, so this covers
                // the default button. EnterPressesTheFocusedButton covers the other way.
                QTest::keyClick(Dialog, Qt::Key_Return);
                break;
            case TOptionsAnswer::oaAbbruch:
                QTest::mouseClick(Dialog->findChild<QPushButton*>(QStringLiteral("Button2")), Qt::LeftButton);
                break;
            case TOptionsAnswer::oaEscape:
                QTest::keyClick(Dialog, Qt::Key_Escape);
                break;
            case TOptionsAnswer::oaCloseBox:
                Dialog->close();
                break;
            }
        });
        QTest::mouseClick(Main.findChild<QToolButton*>(QStringLiteral("SpeedButton3")), Qt::LeftButton);
        EXPECT_TRUE(Driver.AllStepsTaken());
        EXPECT_EQ(Shown, Case.Before) << "the check box shows the option";
        EXPECT_EQ(DeleteAfterEncrypt, Case.After);
        EXPECT_EQ(OptionsForm, nullptr);
        // A closed dialog could still live on as a hidden child of the main window; this rules
        // that out, besides the global pointer being null.
        EXPECT_TRUE(Main.findChildren<TOptionsForm*>().isEmpty()) << "the dialog is freed";
    }
    EXPECT_TRUE(Driver.Unexpected.isEmpty());
}

// Where a key pressed now arrives: the control with the focus, or the window while none has it.
QWidget* KeyTarget(QWidget* Window)
{
    return Window->focusWidget() != nullptr ? Window->focusWidget() : Window;
}

// Tabs to the control named Target, as a person does (a few presses at most).
void TabTo(QWidget* Window, const QString& Target)
{
    // The key target is looked up again after every press because Tab moves the focus. Nothing is
    // pressed if Target already has it, and the loop gives up silently after eight presses, so
    // callers must check where they ended.
    for (int Tab = 0; Tab < 8 && KeyTarget(Window)->objectName() != Target; ++Tab)
        QTest::keyClick(KeyTarget(Window), Qt::Key_Tab);
}

// Switches the check box from the keyboard, tabs to the button named Target and presses it with Enter.
TDialogDriver::TAction SwitchAndEnterOn(const QString& Target)
{
    // Target is captured by value because the action runs after this function has returned.
    return [Target](QWidget* Dialog) {
        // A failed ASSERT leaves just this lambda, not the test that queued it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Dialog));
        TabTo(Dialog, QStringLiteral("CheckBox1"));
        ASSERT_EQ(KeyTarget(Dialog)->objectName(), QStringLiteral("CheckBox1"));
        // Space toggles a focused check box, whereas Enter is meant for the buttons.
        QTest::keyClick(KeyTarget(Dialog), Qt::Key_Space);
        TabTo(Dialog, Target);
        ASSERT_EQ(KeyTarget(Dialog)->objectName(), Target);
        QTest::keyClick(KeyTarget(Dialog), Qt::Key_Return);
    };
}

// With Button2 focused, Enter must cancel even though Button1 is the default button. The flag
// starts false and Space ticks the box, so Ok gives true and Abbruch leaves false.
TEST_F(TOptionsTest, EnterPressesTheFocusedButton)
{
    struct TCase
    {
        const char* Name;
        QString Target;
        bool After;
    };
    const TCase Cases[] = {
        {"Enter on Ok", QStringLiteral("Button1"), true},
        {"Enter on Abbruch", QStringLiteral("Button2"), false},
    };
    TMainForm Main;
    Main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main));
    TDialogDriver Driver;
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        DeleteAfterEncrypt = false;
        Driver.Expect(QStringLiteral("OptionsForm"), SwitchAndEnterOn(Case.Target));
        QTest::mouseClick(Main.findChild<QToolButton*>(QStringLiteral("SpeedButton3")), Qt::LeftButton);
        EXPECT_TRUE(Driver.AllStepsTaken());
        EXPECT_EQ(DeleteAfterEncrypt, Case.After);
    }
    EXPECT_TRUE(Driver.Unexpected.isEmpty());
}

// Only the dialog's own buttons, Escape and its close box answer it.
TEST_F(TOptionsTest, HidingOrMinimisingAnswersNothing)
{
    TMainForm Main;
    Main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main));
    // Adds the minimised bit to the current state, so other bits such as maximised are kept.
    const auto Minimise = [](QWidget* Window) { Window->setWindowState(Window->windowState() | Qt::WindowMinimized); };
    struct TCase
    {
        const char* Name;
        std::function<void(QWidget* Dialog)> Do;
    };
    const TCase Cases[] = {
        {"main window minimised", [&](QWidget*) { Minimise(&Main); }},
        {"dialog minimised", [&](QWidget* Dialog) { Minimise(Dialog); }},
        {"main window hidden", [&](QWidget*) { Main.hide(); }},
    };
    TDialogDriver Driver;
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        DeleteAfterEncrypt = false;
        Driver.Expect(QStringLiteral("OptionsForm"), [&](QWidget* Dialog) {
            Case.Do(Dialog);
            // Runs the event loop for a moment, so that an answer triggered by the hiding or
            // minimising would arrive before the next step.
            QTest::qWait(50);
        });
        // This second step needs the same dialog to be still open. Had the first step answered it,
        // this one would find no dialog and AllStepsTaken would fail.
        Driver.Expect(QStringLiteral("OptionsForm"), [&](QWidget* Dialog) {
            // Removes the minimised bit first, because SwitchAndEnterOn waits for the window to
            // become active.
            Dialog->setWindowState(Dialog->windowState() & ~Qt::WindowMinimized);
            SwitchAndEnterOn(QStringLiteral("Button1"))(Dialog);
        });
        // Undoes the previous case: the first one, for example, leaves the main window minimised,
        // and the tool button is needed again.
        Main.show();
        Main.setWindowState(Qt::WindowNoState);
        QTest::mouseClick(Main.findChild<QToolButton*>(QStringLiteral("SpeedButton3")), Qt::LeftButton);
        EXPECT_TRUE(Driver.AllStepsTaken());
        EXPECT_TRUE(DeleteAfterEncrypt);
    }
    EXPECT_TRUE(Driver.Unexpected.isEmpty());
}

// Builds the dialog on its own, without a main window, and pins its captions, size and default
// button.
TEST_F(TOptionsTest, DesignedDialog)
{
    TOptionsForm Dialog;
    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Optionen"));
    EXPECT_EQ(Dialog.size(), QSize(425, 291));
    auto* Pages = Dialog.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    ASSERT_EQ(Pages->count(), 1);
    EXPECT_EQ(Pages->tabText(0), QStringLiteral("Allgemein"));
    EXPECT_EQ(Dialog.findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->text(),
              QStringLiteral("TXT Dateien nach Verschlüsselung löschen"));
    const QString Format = Dialog.findChild<QCheckBox*>(QStringLiteral("CheckBox2"))->text();
    EXPECT_TRUE(Format.contains(QStringLiteral("Format 2"))) << Format.toStdString();
    EXPECT_TRUE(Format.contains(QStringLiteral("Ältere Versionen können diese Dateien nicht öffnen.")))
        << Format.toStdString();
    EXPECT_EQ(Dialog.findChild<QCheckBox*>(QStringLiteral("CheckBox3"))->text(),
              QStringLiteral("Nur Container im neuen Format öffnen"));
    EXPECT_TRUE(Dialog.findChild<QPushButton*>(QStringLiteral("Button1"))->isDefault());
    // The captions are measured only after the window is exposed, when its layout is in place. An
    // empty result means none is cut off.
    Dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog));
    EXPECT_EQ(CutCaptions(Dialog), "");
}

// UseSecondFormat gets the opposite of the other two, so mixing it up with either shows as a wrong
// value.
TEST_F(TOptionsTest, OptionSurvivesWriteAndRead)
{
    TMainForm Main;
    for (bool Value : {true, false}) {
        SCOPED_TRACE(Value);
        DeleteAfterEncrypt = Value;
        UseSecondFormat = !Value;
        RefuseOriginalFormat = Value;
        WriteOptions(Main.FormManager1);
        // Inverts all three flags, so they can match again only if ReadOptions sets them. With
        // Value true, true/false/true is written, memory becomes false/true/false, and reading
        // must restore the first set.
        DeleteAfterEncrypt = !Value;
        UseSecondFormat = Value;
        RefuseOriginalFormat = !Value;
        ReadOptions(Main.FormManager1);
        EXPECT_EQ(DeleteAfterEncrypt, Value);
        EXPECT_EQ(UseSecondFormat, !Value);
        EXPECT_EQ(RefuseOriginalFormat, Value);
    }

    TRegistry Registry(KEY_READ);
    // Passing false means the key is not created here, so this also proves that WriteOptions made
    // it.
    ASSERT_TRUE(Registry.OpenKey(ApplicationKey + u"\\Options", false));
    EXPECT_EQ(Registry.GetDataType(u"DeleteAfterEncrypt"), TRegDataType::rdInteger);
    EXPECT_EQ(Registry.GetDataType(u"UseSecondFormat"), TRegDataType::rdInteger);
    EXPECT_EQ(Registry.GetDataType(u"RefuseOriginalFormat"), TRegDataType::rdInteger);
}

// The format's check box is taken over on Ok only, and on its own: the other option stays.
TEST_F(TOptionsTest, FormatCheckBoxIsTakenOverOnlyWhenConfirmed)
{
    TMainForm Main;
    Main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main));
    TDialogDriver Driver;
    // The order matters: the flag isn't reset between rounds. Cancelling first leaves it false, so
    // the box is unticked again when the confirming round opens the dialog.
    for (const bool Confirm : {false, true}) {
        SCOPED_TRACE(Confirm);
        Driver.Expect(QStringLiteral("OptionsForm"), [&](QWidget* Dialog) {
            auto* CheckBox = Dialog->findChild<QCheckBox*>(QStringLiteral("CheckBox2"));
            EXPECT_FALSE(CheckBox->isChecked());
            QTest::mouseClick(CheckBox, Qt::LeftButton, {}, QPoint(5, CheckBox->height() / 2));
            // Proves that the click reached the box; otherwise the cancelling round would pass
            // without having changed anything.
            EXPECT_TRUE(CheckBox->isChecked());
            QTest::mouseClick(
                Dialog->findChild<QPushButton*>(Confirm ? QStringLiteral("Button1") : QStringLiteral("Button2")),
                Qt::LeftButton);
        });
        QTest::mouseClick(Main.findChild<QToolButton*>(QStringLiteral("SpeedButton3")), Qt::LeftButton);
        EXPECT_TRUE(Driver.AllStepsTaken());
        EXPECT_EQ(UseSecondFormat, Confirm);
        EXPECT_FALSE(DeleteAfterEncrypt);
    }
    EXPECT_TRUE(Driver.Unexpected.isEmpty());
}

TEST_F(TOptionsTest, MissingOptionKeepsTheCurrentValue)
{
    TMainForm Main;
    // Both values are tried because a fixed default would match one of them by chance.
    for (bool Value : {false, true}) {
        SCOPED_TRACE(Value);
        DeleteAfterEncrypt = Value;
        ReadOptions(Main.FormManager1);
        EXPECT_EQ(DeleteAfterEncrypt, Value);
    }
    TRegistry Registry(KEY_READ);
    // Looks at the whole application key and not just Options, so building the main form may not
    // create it either.
    EXPECT_FALSE(Registry.KeyExists(ApplicationKey)) << "reading creates nothing";
}

TEST_F(TOptionsTest, WrongTypedOptionRaisesToTheCaller)
{
    TMainForm Main;
    {
        // The inner block ends this object's life before ReadOptions opens the key itself.
        TRegistry Registry(KEY_WRITE);
        ASSERT_TRUE(Registry.OpenKey(ApplicationKey + u"\\Options", true));
        // Stores text where WriteOptions stores an integer, which makes the read throw.
        Registry.WriteString(u"DeleteAfterEncrypt", u"ja");
    }
    EXPECT_THROW(ReadOptions(Main.FormManager1), ERegistryException);
    EXPECT_FALSE(DeleteAfterEncrypt);
}

// A damaged option falls back alone: the other is still read, so that nothing is switched off unseen.
TEST_F(TOptionsTest, AWrongTypedOptionTakesNoOtherWithIt)
{
    // The pointers let one loop check both directions, so the result can't depend on which option
    // is read first.
    const struct
    {
        const char* Damaged;
        const char* Intact;
        bool* IntactValue;
        bool* DamagedValue;
    } Cases[] = {
        {"DeleteAfterEncrypt", "UseSecondFormat", &UseSecondFormat, &DeleteAfterEncrypt},
        {"UseSecondFormat", "DeleteAfterEncrypt", &DeleteAfterEncrypt, &UseSecondFormat},
    };
    TMainForm Main;
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Damaged);
        DeleteAfterEncrypt = false;
        UseSecondFormat = false;
        {
            TRegistry Registry(KEY_WRITE);
            ASSERT_TRUE(Registry.OpenKey(ApplicationKey + u"\\Options", true));
            // The hive is shared by both rounds, so both values are rewritten. In the second round
            // DeleteAfterEncrypt changes from "ja" to 1 and UseSecondFormat from 1 to "ja".
            Registry.WriteString(Utf8ToString(Case.Damaged), u"ja");
            Registry.WriteInteger(Utf8ToString(Case.Intact), 1);
        }
        EXPECT_THROW(ReadOptions(Main.FormManager1), ERegistryException);
        // The intact option must have arrived although the call threw, so the error may be raised
        // only after both were tried.
        EXPECT_TRUE(*Case.IntactValue);
        EXPECT_FALSE(*Case.DamagedValue) << "keeps its value from before";
    }
}

} // namespace
