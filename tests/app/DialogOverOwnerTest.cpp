#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

#include "DialogDriver.h"
#include "ScopedEnv.h"
#include "app/VYKInput.h"
#include "app/VYKMain.h"
#include "app/VYKVariables.h"
#include "app/WindowArrange.h"

// The prompt and the options over the main window: transient for it, so that the window system keeps
// them above it, and cancelled by what reaches the main window meanwhile (the compositor may give it the
// keyboard, the user its close box), instead of those being lost.
namespace {

enum class TOnMain { omEscape, omCloseBox };

struct TDialogCase
{
    const char* Name;
    const char* Dialog;
};

void PrintTo(const TDialogCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class TDialogOverOwnerTest : public testing::TestWithParam<TDialogCase>
{
protected:
    TTempHive Hive;
    TMainForm Main;
    TDialogDriver Driver;

    void SetUp() override
    {
        CurrentPassword.clear();
        DeleteAfterEncrypt = false;
        Main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main));
    }
    void TearDown() override
    {
        CurrentPassword.clear();
        DeleteAfterEncrypt = false;
    }

    // Opens the dialog of the case as the program does and waits until it is answered; true when it
    // was confirmed.
    bool RunDialog()
    {
        if (std::string_view(GetParam().Dialog) == "InputForm") {
            TPassword Password = u"alt";
            const bool Confirmed = InputPassword(&Main, Password);
            EXPECT_EQ(Confirmed, Password != u"alt");
            return Confirmed;
        }
        QTest::mouseClick(Main.findChild<QToolButton*>(QStringLiteral("SpeedButton3")), Qt::LeftButton);
        return DeleteAfterEncrypt;
    }

    // Changes what the dialog would take over if it were confirmed.
    static void Edit(QWidget* Dialog)
    {
        if (auto* Field = Dialog->findChild<QLineEdit*>(QStringLiteral("Edit1")))
            Field->setText(QStringLiteral("neu"));
        if (auto* Box = Dialog->findChild<QCheckBox*>(QStringLiteral("CheckBox1")))
            Box->setChecked(true);
    }
};

TEST_P(TDialogOverOwnerTest, StandsOverTheMainWindowAndKeepsItsOwnKeys)
{
    bool Transient = false;
    bool MainDisabled = false;
    Driver.Expect(QString::fromLatin1(GetParam().Dialog), [&](QWidget* Dialog) {
        Transient =
            Dialog->windowHandle() != nullptr && Dialog->windowHandle()->transientParent() == Main.windowHandle();
        MainDisabled = !Main.isEnabled();
        Edit(Dialog);
        // Its own Enter still confirms it.
        QTest::keyClick(Dialog->windowHandle(), Qt::Key_Return);
    });
    EXPECT_TRUE(RunDialog());
    EXPECT_TRUE(Driver.AllStepsTaken());
    EXPECT_TRUE(Transient);
    EXPECT_TRUE(MainDisabled);
    EXPECT_TRUE(Main.isEnabled());
    EXPECT_TRUE(Driver.Unexpected.isEmpty());
}

TEST_P(TDialogOverOwnerTest, EscapeOrCloseBoxOfTheMainWindowCancelsTheDialog)
{
    const struct
    {
        const char* Name;
        TOnMain What;
    } Ways[] = {{"Escape on the main window", TOnMain::omEscape},
                {"close box of the main window", TOnMain::omCloseBox}};
    for (const auto& Way : Ways) {
        SCOPED_TRACE(Way.Name);
        DeleteAfterEncrypt = false;
        bool Cancelled = false;
        Driver.Expect(QString::fromLatin1(GetParam().Dialog), [&](QWidget* Dialog) {
            const QPointer<QWidget> Shown(Dialog);
            Edit(Dialog);
            // Through the window, as the window system delivers them: the way a modal dialog would block.
            if (Way.What == TOnMain::omEscape)
                QTest::keyClick(Main.windowHandle(), Qt::Key_Escape);
            else
                Main.windowHandle()->close();
            Cancelled = QTest::qWaitFor([&] { return Shown.isNull() || !Shown->isVisible(); }, 5000);
        });
        EXPECT_FALSE(RunDialog());
        EXPECT_TRUE(Driver.AllStepsTaken());
        EXPECT_TRUE(Cancelled);
        EXPECT_TRUE(Main.isVisible()) << "the window stays";
        EXPECT_TRUE(Main.isEnabled());
        EXPECT_TRUE(Driver.Unexpected.isEmpty());
    }
}

// A later start brings the window forward: the dialog it waits on is the one that takes the keys.
TEST_P(TDialogOverOwnerTest, BroughtForwardTheDialogComesFirst)
{
    QWidget* ActiveAfter = nullptr;
    QWidget* ShownDialog = nullptr;
    Driver.Expect(QString::fromLatin1(GetParam().Dialog), [&](QWidget* Dialog) {
        ShownDialog = Dialog;
        Main.activateWindow();
        BringToFrontWithDialog(&Main);
        (void)QTest::qWaitFor([&] { return QApplication::activeWindow() == Dialog; }, 5000);
        ActiveAfter = QApplication::activeWindow();
        qobject_cast<QDialog*>(Dialog)->reject();
    });
    EXPECT_FALSE(RunDialog());
    EXPECT_TRUE(Driver.AllStepsTaken());
    EXPECT_NE(ShownDialog, nullptr);
    EXPECT_EQ(ActiveAfter, ShownDialog);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, TDialogOverOwnerTest,
                         testing::Values(TDialogCase{"Prompt", "InputForm"}, TDialogCase{"Options", "OptionsForm"}),
                         [](const testing::TestParamInfo<TDialogCase>& Info) { return std::string(Info.param.Name); });

} // namespace
