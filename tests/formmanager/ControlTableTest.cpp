/*
 * Checks how a TFormManager reads its table of control names, string numbers and user levels and
 * applies it to the widgets of its form. A test builds a TTestForm, streams raw TAB-separated
 * lines in through Load and compares texts and enabled states with what the language and user call
 * for. Managers form a chain, so a change made at one reaches the others, even when handlers free
 * forms or controls on the way. Language and user level are globals, which the ControlTable
 * fixture sets before each test and restores after it; StoredLanguage adds a temporary registry
 * hive.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "ScopedEnv.h"
#include "formmanager/FormManager.h"
#include "formmanager/ProgramUnits.h"
#include "platform/desktop/QtString.h"
#include "util/StringList.h"

namespace {

QString Q(const char16_t* Text)
{
    return ToQString(Text);
}

// A form with one widget of each kind that takes strings, built as a form description would.
struct TTestForm
{
    // Declared first, so that it exists when the widgets below take it as parent. It owns them,
    // which is why plain pointers suffice and destroying the form frees them and the manager.
    QWidget Form;
    QPushButton* Button1 = new QPushButton(QStringLiteral("Button1 designed"), &Form);
    QToolButton* Speed1 = new QToolButton(&Form);
    QToolButton* Speed2 = new QToolButton(&Form);
    QLabel* Label1 = new QLabel(QStringLiteral("Label1 designed"), &Form);
    QCheckBox* CheckBox1 = new QCheckBox(QStringLiteral("CheckBox1 designed"), &Form);
    QAction* MenuItem1 = new QAction(QStringLiteral("MenuItem1 designed"), &Form);
    QGroupBox* Panel1 = new QGroupBox(QStringLiteral("Panel1 designed"), &Form);
    QTabWidget* PageControl1 = new QTabWidget(&Form);
    // Both sheets start without a parent; addTab and addWidget in the constructor hand them to
    // their containers, which then own them.
    QWidget* TabSheet1 = new QWidget();
    QStackedWidget* Pages = new QStackedWidget(&Form);
    QWidget* TabSheet2 = new QWidget();
    QFileDialog* OpenDialog1 =
        new QFileDialog(&Form, QStringLiteral("OpenDialog1 designed"), QString(), QStringLiteral("Text files (*.txt)"));
    QListWidget* ListBox1 = new QListWidget(&Form);
    QListWidget* ListBox2 = new QListWidget(&Form);
    QLineEdit* Edit1 = new QLineEdit(QStringLiteral("Edit1 designed"), &Form);
    TFormManager* FormManager1;

    // Name becomes the form's object name, and a table line with that name addresses the form's
    // own title.
    explicit TTestForm(const char* Name = "Form1")
    {
        Form.setObjectName(QString::fromLatin1(Name));
        Form.setWindowTitle(QStringLiteral("Form designed"));
        Speed1->setText(QStringLiteral("Speed1 designed"));
        Speed2->setText(QStringLiteral("Speed2 designed"));
        PageControl1->addTab(TabSheet1, QStringLiteral("TabSheet1 designed"));
        Pages->addWidget(TabSheet2);
        TabSheet2->setWindowTitle(QStringLiteral("TabSheet2 designed"));
        // Keeps Qt's own dialog instead of the platform's, so the test needs no desktop service.
        OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
        for (QListWidget* List : {ListBox1, ListBox2})
            List->addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
        // A selected row, to show later that texts are replaced in place: refilling the list would
        // lose the selection.
        ListBox1->setCurrentRow(2);
        const std::pair<QObject*, const char*> Names[] = {
            {Button1, "Button1"},     {Speed1, "Speed1"},
            {Speed2, "Speed2"},       {Label1, "Label1"},
            {CheckBox1, "CheckBox1"}, {MenuItem1, "MenuItem1"},
            {Panel1, "Panel1"},       {PageControl1, "PageControl1"},
            {TabSheet1, "TabSheet1"}, {Pages, "Pages"},
            {TabSheet2, "TabSheet2"}, {OpenDialog1, "OpenDialog1"},
            {ListBox1, "ListBox1"},   {ListBox2, "ListBox2"},
            {Edit1, "Edit1"},
        };
        // The table finds its targets by object name, so the names must be set before anything is
        // loaded.
        for (const auto& [Object, ObjectName] : Names)
            Object->setObjectName(QString::fromLatin1(ObjectName));
        FormManager1 = new TFormManager(&Form);
        FormManager1->setObjectName(QStringLiteral("FormManager1"));
    }

    // Streams the raw lines in as "Data" and finishes loading.
    void Load(std::initializer_list<const char16_t*> RawLines)
    {
        // The lines take the way of a saved form: written as a stream value, read back as raw
        // lines, then turned into entries by Loaded, which also applies them.
        TStringList Lines;
        for (const char16_t* Line : RawLines)
            Lines.Add(Line);
        TFormBytes Data;
        WriteStringListValue(Data, Lines);
        std::size_t Pos = 0;
        // A failed assertion leaves only Load; the calling test goes on with an unloaded table.
        ASSERT_EQ(FormManager1->ReadTableData(Data, Pos), TFormStreamError::feNone);
        FormManager1->Loaded();
    }

    QStringList ListItems(QListWidget* List) const
    {
        QStringList Items;
        for (int I = 0; I < List->count(); ++I)
            Items << List->item(I)->text();
        return Items;
    }
};

// The raw lines before Loaded, the bare control names after it, as Loaded moves number and level
// into the entry.
std::vector<String> TableLines(const TFormManager& Manager)
{
    std::vector<String> Out;
    for (int I = 0; I < Manager.Strings().Count(); ++I)
        Out.push_back(Manager.Strings()[I]);
    return Out;
}

// Every test runs with the program's units started, in English with the initial user.
class ControlTable : public ::testing::Test
{
protected:
    ControlTable()
    {
        // Set before the units start, so that every test begins with the same language and level,
        // whatever ran before.
        CurrentLanguage = lgEnglish;
        CurrentUserLevel = ulAdmin;
        FUnits = std::make_unique<TProgramUnits>();
    }
    ~ControlTable() override
    {
        // Members are destroyed after this body, so the units are ended by hand first; the globals
        // are then written with no units left.
        FUnits.reset();
        CurrentLanguage = lgEnglish;
        CurrentUserLevel = ulAdmin;
    }

    // Goes through SetUser, so the new level reaches the managers of all living forms and not just
    // this one.
    static void SetLevel(TFormManager& Manager, TUserLevel Level) { Manager.SetUser(MakeUser(u"someone", Level, u"")); }

private:
    std::unique_ptr<TProgramUnits> FUnits;
};

TEST_F(ControlTable, LinesThroughLoaded)
{
    struct TCase
    {
        const char* What;
        const char16_t* Line;
        bool Kept;
        int ResID;
        TUserLevel Level;
    };
    // A line needs exactly three fields, the last not empty, or it is dropped. In the number,
    // characters that are no digits are skipped, so " x1y2 " gives 12, and no digits at all give
    // 0. A level that does not match exactly, letter case included, becomes ulAdmin.
    const TCase Cases[] = {
        {"valid", u"Button1\t1001\tStandardUser", true, 1001, ulStandardUser},
        {"no TAB", u"Button1 1001 StandardUser", false, 0, ulAdmin},
        {"trailing TAB", u"Button1\t1001\t", false, 0, ulAdmin},
        {"two fields", u"Button1\t1001", false, 0, ulAdmin},
        {"four fields", u"Button1\t1001\tAdmin\tx", false, 0, ulAdmin},
        {"wrongly cased level", u"Button1\t1001\tstandarduser", true, 1001, ulAdmin},
        {"unknown level", u"Button1\t1001\tGuest", true, 1001, ulAdmin},
        {"number '-'", u"Button1\t-\tSimpleUser", true, 0, ulSimpleUser},
        {"empty number", u"Button1\t\tAdminUser", true, 0, ulAdminUser},
        {"number with letters and blanks", u"Button1\t x1y2 \tLocalAdmin", true, 12, ulLocalAdmin},
        {"negative number", u"Button1\t-2147483648\tAdmin", true, INT_MIN, ulAdmin},
        {"largest number", u"Button1\t2147483647\tAdmin", true, INT_MAX, ulAdmin},
        {"empty name", u"\t1001\tAdmin", true, 1001, ulAdmin},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TTestForm Form;
        // The bad line before and the good one after the case show that dropping a line does not
        // make the loader skip or misread its neighbour.
        Form.Load({u"NoTabAtAll", Case.Line, u"Label1\t10\tAdmin"});
        // Only the empty-name case starts with a TAB; its entry is looked up under the empty name.
        const String Name = Case.Line[0] == u'\t' ? u"" : u"Button1";
        if (Case.Kept) {
            EXPECT_EQ(TableLines(*Form.FormManager1), (std::vector<String>{Name, u"Label1"}));
            EXPECT_EQ(Form.FormManager1->GetCtrlResID(Name), Case.ResID);
            EXPECT_EQ(Form.FormManager1->GetCtrlUserLevel(Name), Case.Level);
        } else {
            EXPECT_EQ(TableLines(*Form.FormManager1), std::vector<String>{u"Label1"});
            // -1 means no entry. It differs from 0, which a kept line without digits gives.
            EXPECT_EQ(Form.FormManager1->GetCtrlResID(u"Button1"), -1);
        }
        EXPECT_EQ(Form.FormManager1->GetCtrlResID(u"Label1"), 10);
    }
}

TEST_F(ControlTable, NumberBeyond32BitsFailsTheLoad)
{
    // One above INT_MAX, one below INT_MIN, and a number far too long for 64 bits as well.
    for (const char16_t* Line :
         {u"Button1\t2147483648\tAdmin", u"Button1\t-2147483649\tAdmin", u"Button1\t99999999999999999999999\tAdmin"}) {
        TTestForm Form;
        TStringList Lines;
        Lines.Add(Line);
        // Assign and not Load, as Load would call Loaded itself and the exception would escape
        // outside EXPECT_THROW.
        Form.FormManager1->Assign(Lines);
        EXPECT_THROW(Form.FormManager1->Loaded(), EConvertError);
    }
}

TEST_F(ControlTable, EmptyTableChangesNothing)
{
    TTestForm Form;
    // Disabled beforehand, because an administrator's level would enable a listed control: it
    // stays disabled only if the manager leaves it alone.
    Form.CheckBox1->setEnabled(false);
    Form.FormManager1->Loaded();
    EXPECT_EQ(Form.FormManager1->Strings().Count(), 0);
    EXPECT_EQ(Form.Button1->text(), QStringLiteral("Button1 designed"));
    EXPECT_EQ(Form.Form.windowTitle(), QStringLiteral("Form designed"));
    EXPECT_FALSE(Form.CheckBox1->isEnabled());
    EXPECT_TRUE(Form.Button1->isEnabled());
}

TEST_F(ControlTable, StringsForEachKind)
{
    TTestForm Form;
    // In the English strings 10 is a caption, 1001 a button text and 1002 a text with a hint after
    // a bar. Lists take a run of numbers starting at their own.
    Form.Load({u"Form1\t10\tAdmin", u"Button1\t1001\tAdmin", u"Speed1\t1002\tAdmin", u"Speed2\t1003\tAdmin",
               u"Label1\t10\tAdmin", u"CheckBox1\t1001\tAdmin", u"MenuItem1\t1001\tAdmin", u"Panel1\t10\tAdmin",
               u"TabSheet1\t10\tAdmin", u"TabSheet2\t1001\tAdmin", u"OpenDialog1\t10\tAdmin", u"ListBox1\t100\tAdmin",
               u"ListBox2\t500\tAdmin", u"Edit1\t1001\tAdmin"});

    EXPECT_EQ(Form.Form.windowTitle(), Q(u"en:Caption"));
    EXPECT_EQ(Form.Button1->text(), Q(u"en:Button"));
    EXPECT_EQ(Form.Speed1->text(), Q(u"en:Open"));
    // String 1002 is "en:Open|Open a file": a tool button shows the part before the bar and takes
    // the rest as its hint.
    EXPECT_EQ(Form.Speed1->toolTip(), Q(u"Open a file"));
    EXPECT_EQ(Form.Speed2->text(), Q(u"en:Open"));
    // String 1003 gives the same words for text and hint.
    EXPECT_EQ(Form.Speed2->toolTip(), Q(u"en:Open"));
    EXPECT_EQ(Form.Label1->text(), Q(u"en:Caption"));
    EXPECT_EQ(Form.CheckBox1->text(), Q(u"en:Button"));
    EXPECT_EQ(Form.MenuItem1->text(), Q(u"en:Button"));
    EXPECT_EQ(Form.Panel1->title(), Q(u"en:Caption"));
    // The sheet's string lands on the tab that the page control keeps for it, although the table
    // names the sheet.
    EXPECT_EQ(Form.PageControl1->tabText(0), Q(u"en:Caption"));
    // A stacked widget has no tabs, so this sheet's string goes to its window title.
    EXPECT_EQ(Form.TabSheet2->windowTitle(), Q(u"en:Button"));
    EXPECT_EQ(Form.OpenDialog1->windowTitle(), Q(u"en:Caption"));
    EXPECT_EQ(Form.OpenDialog1->nameFilters(), QStringList{QStringLiteral("Text files (*.txt)")});
    // Consecutive numbers from the list's own, the missing 101 included as empty; the selection stays.
    EXPECT_EQ(Form.ListItems(Form.ListBox1), (QStringList{Q(u"en:Item 100"), QString(), Q(u"en:Item 102")}));
    // The items were changed in place, so the row chosen in the constructor is still current.
    EXPECT_EQ(Form.ListBox1->currentRow(), 2);
    EXPECT_EQ(Form.ListItems(Form.ListBox2), (QStringList{Q(u"en:Line 0"), Q(u"en:Line 1"), Q(u"en:Line 2")}));
    // Kinds that take no strings are left alone.
    EXPECT_EQ(Form.Edit1->text(), QStringLiteral("Edit1 designed"));
}

TEST_F(ControlTable, NoStringNoChange)
{
    TTestForm Form;
    // None of these numbers gives its control a text: 0 and "-" both read as 0, and the others
    // leave the designed text standing as well.
    Form.Load({u"Form1\t0\tAdmin", u"Button1\t999\tAdmin", u"Label1\t-\tAdmin", u"ListBox1\t101\tAdmin",
               u"Speed1\t2000\tAdmin", u"CheckBox1\t2001\tAdmin", u"Nowhere1\t10\tAdmin"});
    EXPECT_EQ(Form.Form.windowTitle(), QStringLiteral("Form designed"));
    EXPECT_EQ(Form.Button1->text(), QStringLiteral("Button1 designed"));
    EXPECT_EQ(Form.Label1->text(), QStringLiteral("Label1 designed"));
    EXPECT_EQ(Form.Speed1->text(), QStringLiteral("Speed1 designed"));
    EXPECT_EQ(Form.CheckBox1->text(), QStringLiteral("CheckBox1 designed"));
    // The list's own number is missing: not touched at all, although 102 exists.
    EXPECT_EQ(Form.ListItems(Form.ListBox1),
              (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
    // An entry whose control is not on the form is kept and can still be queried.
    EXPECT_EQ(Form.FormManager1->GetCtrlResID(u"Nowhere1"), 10);
}

TEST_F(ControlTable, MissingLibraryOrExportKeepsDesignedTexts)
{
    for (const TLanguage Language : {lgRussian, lgItalian}) {
        SCOPED_TRACE(static_cast<int>(Language));
        TTestForm Form;
        Form.Load({u"Button1\t1001\tAdmin", u"ListBox2\t500\tAdmin"});
        ASSERT_EQ(Form.Button1->text(), Q(u"en:Button"));
        // Load has already put the English text in; the designed one is restored by hand, so that
        // a change by SetLanguage would be seen.
        Form.Button1->setText(QStringLiteral("Button1 designed"));
        Form.FormManager1->SetLanguage(Language);
        EXPECT_EQ(Form.Button1->text(), QStringLiteral("Button1 designed"));
        // The list was not reset, so it still shows the English strings: a language without
        // strings neither clears nor replaces what is there.
        EXPECT_EQ(Form.ListItems(Form.ListBox2), (QStringList{Q(u"en:Line 0"), Q(u"en:Line 1"), Q(u"en:Line 2")}));
        // The language is shared by the whole program, so the next round's Load needs English
        // back.
        Form.FormManager1->SetLanguage(lgEnglish);
    }
}

TEST_F(ControlTable, LevelsForEachUserLevel)
{
    TTestForm Form;
    // The entries carry the five levels in order, from Admin as 0 down to SimpleUser as 4,
    // matching the order of Controls.
    Form.Load({u"Button1\t0\tAdmin", u"Speed1\t0\tLocalAdmin", u"Label1\t0\tAdminUser", u"CheckBox1\t0\tStandardUser",
               u"Panel1\t0\tSimpleUser", u"MenuItem1\t0\tAdmin", u"OpenDialog1\t0\tAdmin"});
    Form.Edit1->setEnabled(false);
    QWidget* const Controls[] = {Form.Button1, Form.Speed1, Form.Label1, Form.CheckBox1, Form.Panel1};
    for (int User = 0; User <= 4; ++User) {
        SCOPED_TRACE(User);
        SetLevel(*Form.FormManager1, static_cast<TUserLevel>(User));
        for (int Control = 0; Control <= 4; ++Control) {
            // A control is enabled when its level's number is not below the user's. User 0 gets
            // all five; user 3 gets only CheckBox1 and Panel1.
            EXPECT_EQ(Controls[Control]->isEnabled(), Control >= User) << Control;
            EXPECT_EQ(Form.FormManager1->IsCtrlEnabled(FromQString(Controls[Control]->objectName())), Control >= User);
        }
        // Menu items and dialogs are no controls; controls without an entry keep their state.
        EXPECT_TRUE(Form.MenuItem1->isEnabled());
        EXPECT_TRUE(Form.OpenDialog1->isEnabled());
        EXPECT_FALSE(Form.Edit1->isEnabled());
        EXPECT_TRUE(Form.ListBox1->isEnabled());
        EXPECT_TRUE(Form.Form.isEnabled());
    }
    // A name without an entry counts as disabled although its level reads as ulAdmin, so the level
    // cannot tell whether an entry exists; GetCtrlResID can, by its -1.
    EXPECT_FALSE(Form.FormManager1->IsCtrlEnabled(u"Nowhere1"));
    EXPECT_EQ(Form.FormManager1->GetCtrlUserLevel(u"Nowhere1"), ulAdmin);
}

TEST_F(ControlTable, OnLevelChangeReportsInsteadOfApplying)
{
    TTestForm Form;
    std::vector<std::pair<QWidget*, bool>> Reports;
    Form.FormManager1->SetOnLevelChange([&](TFormManager* Sender, QWidget* Control, bool Enabled) {
        EXPECT_EQ(Sender, Form.FormManager1);
        Reports.emplace_back(Control, Enabled);
    });
    Form.Load({u"Button1\t0\tStandardUser", u"Label1\t0\tAdmin", u"MenuItem1\t0\tAdmin"});
    // Reports from loading are dropped, so the list holds only those of the next user change.
    Reports.clear();

    SetLevel(*Form.FormManager1, ulSimpleUser);
    using TReport = std::pair<QWidget*, bool>;
    // The menu item has an entry but is no QWidget, so it is not reported. Both controls need more
    // than a simple user.
    EXPECT_EQ(Reports, (std::vector<TReport>{{Form.Button1, false}, {Form.Label1, false}}));
    // With a handler set, the manager leaves the enabling to it, so the controls keep their state.
    EXPECT_TRUE(Form.Button1->isEnabled());
    EXPECT_TRUE(Form.Label1->isEnabled());

    Reports.clear();
    SetLevel(*Form.FormManager1, ulStandardUser);
    // Controls are reported whether or not they are allowed: Button1 now matches the user's level,
    // Label1 still does not.
    EXPECT_EQ(Reports, (std::vector<TReport>{{Form.Button1, true}, {Form.Label1, false}}));
}

TEST_F(ControlTable, LanguageChangeReachesEveryForm)
{
    TTestForm First("Form1");
    TTestForm Second("Form2");
    First.Load({u"Button1\t1001\tAdmin"});
    // Form2's title has an entry of its own, so the test sees both a widget and a form change from
    // afar.
    Second.Load({u"Label1\t10\tAdmin", u"Form2\t1001\tAdmin"});
    ASSERT_EQ(Second.Label1->text(), Q(u"en:Caption"));

    std::vector<TFormManager*> LanguageEvents;
    int UserEvents = 0;
    for (TTestForm* Form : {&First, &Second}) {
        Form->FormManager1->SetOnLanguageChange([&](TFormManager* Sender) { LanguageEvents.push_back(Sender); });
        Form->FormManager1->SetOnUserChange([&](TFormManager*) { ++UserEvents; });
    }

    First.FormManager1->SetLanguage(lgGerman);
    EXPECT_EQ(Second.FormManager1->Language(), lgGerman);
    EXPECT_EQ(First.Button1->text(), Q(u"de:Button"));
    EXPECT_EQ(Second.Label1->text(), Q(u"de:Caption"));
    EXPECT_EQ(Second.Form.windowTitle(), Q(u"de:Button"));
    // Forms are told in the order of the chain, which is the order of their creation.
    EXPECT_EQ(LanguageEvents, (std::vector<TFormManager*>{First.FormManager1, Second.FormManager1}));

    // The same language again still re-applies everywhere and tells every form.
    Second.Label1->setText(QStringLiteral("typed over"));
    LanguageEvents.clear();
    Second.FormManager1->SetLanguage(lgGerman);
    EXPECT_EQ(Second.Label1->text(), Q(u"de:Caption"));
    EXPECT_EQ(LanguageEvents.size(), 2u);

    // Without AutoRes the form is not re-applied, but still told.
    Second.FormManager1->SetAutoRes(false);
    First.FormManager1->SetLanguage(lgFrench);
    EXPECT_EQ(First.Button1->text(), Q(u"fr:Button"));
    // The text lags behind the program's language: German stays on this form while French is
    // current.
    EXPECT_EQ(Second.Label1->text(), Q(u"de:Caption"));
    // Two events from the German write and two from the French one; SetAutoRes itself raised none.
    EXPECT_EQ(LanguageEvents.size(), 4u);

    // A user write tells every form too, also an unchanged user.
    First.FormManager1->SetUser(First.FormManager1->User());
    // One event per form from this single write; the language changes before it raised no user
    // events.
    EXPECT_EQ(UserEvents, 2);
}

TEST_F(ControlTable, OwnOnChangeReplacesTheReaction)
{
    TTestForm First("Form1");
    TTestForm Second("Form2");
    First.Load({u"Button1\t1001\tAdmin"});
    Second.Load({u"Button1\t1001\tAdmin"});
    std::vector<std::pair<TFormManager*, int>> Changes;
    // Once OnChange is set, this manager neither applies strings nor raises its language event by
    // itself; the handler is all that runs.
    Second.FormManager1->SetOnChange(
        [&](TFormManager* Sender, int ChangeID) { Changes.emplace_back(Sender, ChangeID); });
    int LanguageEvents = 0;
    Second.FormManager1->SetOnLanguageChange([&](TFormManager*) { ++LanguageEvents; });

    First.FormManager1->SetLanguage(lgGerman);
    EXPECT_EQ(First.Button1->text(), Q(u"de:Button"));
    EXPECT_EQ(Second.Button1->text(), Q(u"en:Button"));
    EXPECT_EQ(LanguageEvents, 0);

    // The second write repeats the key and is not announced. The third differs in letter case
    // alone and is, so the comparison is exact.
    First.FormManager1->SetRegistryKey(u"Software\\Test");
    First.FormManager1->SetRegistryKey(u"Software\\Test");
    First.FormManager1->SetRegistryKey(u"Software\\TEST");
    using TChange = std::pair<TFormManager*, int>;
    // ID 1 is the language change, ID 0 a change of the registry key: one of the first kind, two
    // of the second.
    EXPECT_EQ(Changes,
              (std::vector<TChange>{{Second.FormManager1, 1}, {Second.FormManager1, 0}, {Second.FormManager1, 0}}));
    EXPECT_EQ(AppRegistryKey, u"Software\\TEST");
}

TEST_F(ControlTable, ChainFollowsCreationAndDestruction)
{
    // Held by pointers, so that the forms can go in an order that unlinks the middle, the head and
    // then the last one.
    auto First = std::make_unique<TTestForm>("Form1");
    auto Second = std::make_unique<TTestForm>("Form2");
    auto Third = std::make_unique<TTestForm>("Form3");
    EXPECT_EQ(FirstManager(), First->FormManager1);
    EXPECT_EQ(First->FormManager1->Next(), Second->FormManager1);
    EXPECT_EQ(Second->FormManager1->Next(), Third->FormManager1);
    EXPECT_EQ(Third->FormManager1->Next(), nullptr);

    Second.reset();
    // The predecessor must be relinked past the freed manager, or a later walk would run into
    // freed memory.
    EXPECT_EQ(First->FormManager1->Next(), Third->FormManager1);
    First.reset();
    // Freeing the head moves the start of the chain to the next living manager.
    EXPECT_EQ(FirstManager(), Third->FormManager1);
    Third.reset();
    EXPECT_EQ(FirstManager(), nullptr);
}

TEST_F(ControlTable, DuplicateNamesAddAndDelete)
{
    TTestForm Form;
    Form.Load({u"Button1\t10\tSimpleUser", u"BUTTON1\t1001\tAdmin"});
    // Names match without regard to letter case and the first entry wins, so 10 is applied and
    // 1001 waits behind it.
    EXPECT_EQ(Form.Button1->text(), Q(u"en:Caption"));
    EXPECT_EQ(Form.FormManager1->GetCtrlResID(u"button1"), 10);

    // The earlier entry keeps winning after an add.
    Form.FormManager1->AddCtrl(u"Button1", 1003, ulAdmin);
    EXPECT_EQ(Form.FormManager1->GetCtrlResID(u"Button1"), 10);

    // Deleting re-applies nothing; the next entry takes effect at the next application.
    Form.FormManager1->DelCtrl(u"Button1");
    EXPECT_EQ(Form.Button1->text(), Q(u"en:Caption"));
    // Only the first match is deleted. Left are BUTTON1 with 1001 and the added Button1 with 1003,
    // and again the earlier one answers.
    EXPECT_EQ(Form.FormManager1->GetCtrlResID(u"Button1"), 1001);
    Form.FormManager1->SetStringResources();
    EXPECT_EQ(Form.Button1->text(), Q(u"en:Button"));

    // AddCtrl re-applies the whole form.
    Form.FormManager1->AddCtrl(u"Label1", 1002, ulSimpleUser);
    // A label has no separate hint here, so it shows the string whole, bar included.
    EXPECT_EQ(Form.Label1->text(), Q(u"en:Open|Open a file"));
    EXPECT_EQ(Form.FormManager1->GetCtrlUserLevel(u"Label1"), ulSimpleUser);
    Form.FormManager1->DelCtrl(u"Nowhere1");
    // Deleting an unknown name changes nothing, and added entries stand at the end in the order
    // they were added.
    EXPECT_EQ(TableLines(*Form.FormManager1), (std::vector<String>{u"BUTTON1", u"Button1", u"Label1"}));
}

TEST_F(ControlTable, LoadedKeepsEntriesAddedBeforeIt)
{
    TTestForm Form;
    TStringList Raw;
    Raw.Add(u"Label1\t10\tAdmin");
    Form.FormManager1->Assign(Raw);
    // The table now mixes a raw line with a finished entry. Loaded must parse the first and leave
    // the second, whose bare name has no TAB and would be dropped as a malformed line.
    Form.FormManager1->AddCtrl(u"Button1", 1001, ulStandardUser);
    Form.FormManager1->Loaded();
    EXPECT_EQ(TableLines(*Form.FormManager1), (std::vector<String>{u"Label1", u"Button1"}));
    EXPECT_EQ(Form.FormManager1->GetCtrlResID(u"Button1"), 1001);
    EXPECT_EQ(Form.FormManager1->GetCtrlUserLevel(u"Button1"), ulStandardUser);
    EXPECT_EQ(Form.Button1->text(), Q(u"en:Button"));
    EXPECT_EQ(Form.Label1->text(), Q(u"en:Caption"));
}

// Items a, b, c given strings z, y, x: a list that re-sorts on every new text must not hand a string
// to the wrong item. Each item carries its original row, so the check does not depend on the order.
TEST_F(ControlTable, SortedListGivesEachItemItsOwnString)
{
    TTestForm Form;
    Form.ListBox2->clear();
    // Sorting is on before the items arrive, so they stand as a, b, c when the rows are recorded:
    // a is 0, b is 1 and c is 2.
    Form.ListBox2->setSortingEnabled(true);
    Form.ListBox2->addItems({QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")});
    for (int Row = 0; Row < Form.ListBox2->count(); ++Row)
        Form.ListBox2->item(Row)->setData(Qt::UserRole, Row);
    Form.Load({u"ListBox2\t500\tAdmin"});

    ASSERT_EQ(Form.ListBox2->count(), 3);
    for (int Row = 0; Row < 3; ++Row) {
        const QListWidgetItem* Item = Form.ListBox2->item(Row);
        const int Original = Item->data(Qt::UserRole).toInt();
        EXPECT_EQ(Item->text(), Q(u"en:Line ") + QString::number(Original)) << Row;
    }
}

// The handlers run by a walk may free controls, forms and managers; the walk goes on with what is left.
TEST_F(ControlTable, HandlersThatFreeFormsDuringANotification)
{
    struct TCase
    {
        const char* What;
        std::vector<int> Freed; // forms freed by the first form's language handler
    };
    const TCase Cases[] = {
        {"its own form", {0}},
        {"the next form", {1}},
        {"its own and the next form", {0, 1}},
        {"every form", {0, 1, 2}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        std::unique_ptr<TTestForm> Forms[3] = {std::make_unique<TTestForm>("Form1"),
                                               std::make_unique<TTestForm>("Form2"),
                                               std::make_unique<TTestForm>("Form3")};
        std::vector<QString> Told;
        for (auto& Form : Forms) {
            Form->Load({u"Label1\t10\tAdmin"});
            // A copy of the name, so the handler does not read it from a form that may be gone.
            const QString Name = Form->Form.objectName();
            Form->FormManager1->SetOnLanguageChange([&Told, Name](TFormManager*) { Told.push_back(Name); });
        }
        // Replaces the handler the loop has just given to the first form.
        Forms[0]->FormManager1->SetOnLanguageChange([&](TFormManager*) {
            Told.push_back(QStringLiteral("Form1"));
            for (int Index : Case.Freed)
                Forms[Index].reset();
        });

        // Made after the forms and owned by none, so it outlives whatever the handler frees and
        // can still be used to go back to English.
        TFormManager Trigger(nullptr);
        Trigger.SetLanguage(lgGerman);

        // Form1 is always told, as its handler does the freeing. With {0, 1} freed the list is
        // Form1, Form3; with {0} it is all three names.
        std::vector<QString> Expected{QStringLiteral("Form1")};
        for (int Index = 1; Index < 3; ++Index) {
            if (Forms[Index] == nullptr)
                continue;
            Expected.push_back(Forms[Index]->Form.objectName());
            // Being told is not enough: a surviving form must also have received its strings.
            EXPECT_EQ(Forms[Index]->Label1->text(), Q(u"de:Caption"));
        }
        EXPECT_EQ(Told, Expected);
        // The next case loads its forms in the current language, so it is set back here.
        Trigger.SetLanguage(lgEnglish);
    }
}

TEST_F(ControlTable, HandlersThatFreeControlsDuringAWalk)
{
    // A level handler frees a control that the walk has yet to reach: the rest are still reported.
    {
        TTestForm Form;
        Form.Load({u"Button1\t0\tAdmin", u"ListBox1\t0\tAdmin", u"ListBox2\t0\tAdmin"});
        std::vector<QString> Reported;
        Form.FormManager1->SetOnLevelChange([&](TFormManager*, QWidget* Control, bool) {
            // The name is taken before anything is deleted, as Control may belong to what the
            // handler frees.
            Reported.push_back(Control->objectName());
            if (Control == Form.Button1)
                delete Form.ListBox1;
        });
        SetLevel(*Form.FormManager1, ulSimpleUser);
        // ListBox1 is missing because it was gone when its turn came; a walk over stored plain
        // pointers would have touched freed memory.
        EXPECT_EQ(Reported, (std::vector<QString>{QStringLiteral("Button1"), QStringLiteral("ListBox2")}));
    }
    // A level handler frees its own form: the walk ends there, and the user event is not raised for it.
    {
        auto Form = std::make_unique<TTestForm>();
        Form->Load({u"Button1\t0\tAdmin", u"Label1\t0\tAdmin", u"ListBox2\t0\tAdmin"});
        std::vector<QString> Reported;
        int UserEvents = 0;
        Form->FormManager1->SetOnUserChange([&](TFormManager*) { ++UserEvents; });
        Form->FormManager1->SetOnLevelChange([&](TFormManager*, QWidget* Control, bool) {
            Reported.push_back(Control->objectName());
            Form.reset();
        });
        // The change starts at a manager outside the form, because the form's own manager is freed
        // while the change is being passed on.
        TFormManager Trigger(nullptr);
        SetLevel(Trigger, ulSimpleUser);
        EXPECT_EQ(Reported, std::vector<QString>{QStringLiteral("Button1")});
        EXPECT_EQ(UserEvents, 0);
    }
    // Applying a string makes a menu item signal a change, whose handler frees a list still to come.
    {
        TTestForm Form;
        // Connected before Load, since the first application of the strings is the walk under
        // test.
        QObject::connect(Form.MenuItem1, &QAction::changed, Form.MenuItem1, [&] {
            delete Form.ListBox1;
            // The signal may come more than once; with the pointer cleared, a second delete does
            // nothing, and the check below can see that the handler ran.
            Form.ListBox1 = nullptr;
        });
        Form.Load({u"MenuItem1\t10\tAdmin", u"ListBox1\t100\tAdmin", u"ListBox2\t500\tAdmin"});
        EXPECT_EQ(Form.ListBox1, nullptr);
        EXPECT_EQ(Form.MenuItem1->text(), Q(u"en:Caption"));
        EXPECT_EQ(Form.ListItems(Form.ListBox2), (QStringList{Q(u"en:Line 0"), Q(u"en:Line 1"), Q(u"en:Line 2")}));
    }
}

// Setting the form's title or an item's text runs the application's handlers too.
TEST_F(ControlTable, HandlersThatFreeTheFormOrItemsWhileStringsApply)
{
    // A title handler frees its form (and the manager with it): the walk ends there.
    {
        auto Form = std::make_unique<TTestForm>();
        Form->Load({u"Form1\t10\tAdmin", u"Label1\t10\tAdmin", u"ListBox2\t500\tAdmin"});
        ASSERT_EQ(Form->Form.windowTitle(), Q(u"en:Caption"));
        // Connected after Load, which sets the title itself and would otherwise free the form
        // there. The German title differs from the English one, so the next change raises the
        // signal.
        QObject::connect(&Form->Form, &QWidget::windowTitleChanged, [&Form] { Form.reset(); });
        TFormManager Trigger(nullptr);
        Trigger.SetLanguage(lgGerman);
        EXPECT_EQ(Form, nullptr);
        Trigger.SetLanguage(lgEnglish);
    }
    // An item's change handler removes items that the walk has yet to reach.
    struct TCase
    {
        const char* What;
        std::function<void(QListWidget*)> Change;
        QStringList Expected;
    };
    const TCase Cases[] = {
        {"a later item deleted", [](QListWidget* List) { delete List->item(2); }, {Q(u"en:Line 0"), Q(u"en:Line 1")}},
        {"a later item taken out",
         [](QListWidget* List) { delete List->takeItem(1); },
         {Q(u"en:Line 0"), Q(u"en:Line 2")}},
        {"the list cleared", [](QListWidget* List) { List->clear(); }, {}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TTestForm Form;
        QListWidget* List = Form.ListBox2;
        bool Changed = false;
        QObject::connect(List, &QListWidget::itemChanged, [&] {
            // Each new text raises the signal again; exchange returns false only the first time,
            // so the list is changed once and not at every item.
            if (!std::exchange(Changed, true))
                Case.Change(List);
        });
        Form.Load({u"ListBox2\t500\tAdmin"});
        EXPECT_EQ(Form.ListItems(List), Case.Expected);
    }
}

TEST_F(ControlTable, AssignCopiesTablesWithFreshItems)
{
    TTestForm Source;
    Source.Load({u"Button1\t1001\tStandardUser", u"Label1\t10\tAdmin"});
    auto Target = std::make_unique<TTestForm>("Form2");
    // Takes the entries over with number and level; the target needs no Loaded for them.
    Target->FormManager1->Assign(*Source.FormManager1);
    EXPECT_EQ(TableLines(*Target->FormManager1), TableLines(*Source.FormManager1));
    EXPECT_EQ(Target->FormManager1->GetCtrlResID(u"Button1"), 1001);
    EXPECT_EQ(Target->FormManager1->GetCtrlUserLevel(u"Button1"), ulStandardUser);

    // Items are not shared: the source keeps its own after the copy goes.
    Target.reset();
    EXPECT_EQ(Source.FormManager1->GetCtrlResID(u"Label1"), 10);

    TStringList Lines;
    Source.FormManager1->AssignTo(Lines);
    EXPECT_EQ(Lines.Count(), 2);
    // AssignTo a plain list passes the names alone; number and level do not go along, which the
    // next steps build on.
    EXPECT_EQ(Lines[0], u"Button1");

    // Lines from a plain list carry no item and are ignored as if absent.
    TTestForm Plain("Form3");
    // Loaded runs first on the empty table, so the names assigned next are not parsed as raw
    // lines.
    Plain.FormManager1->Loaded();
    Plain.FormManager1->Assign(Lines);
    EXPECT_EQ(Plain.FormManager1->Strings().Count(), 2);
    EXPECT_EQ(Plain.FormManager1->GetCtrlResID(u"Button1"), -1);
    // Not even the administrator gets an enabled control from a line without an entry.
    EXPECT_FALSE(Plain.FormManager1->IsCtrlEnabled(u"Button1"));
    Plain.FormManager1->SetStringResources();
    EXPECT_EQ(Plain.Button1->text(), QStringLiteral("Button1 designed"));

    // A table given its own lines keeps them.
    Plain.FormManager1->Assign(Plain.FormManager1->Strings());
    EXPECT_EQ(TableLines(*Plain.FormManager1), (std::vector<String>{u"Button1", u"Label1"}));
}

TEST_F(ControlTable, TableDataWrittenAndRead)
{
    TTestForm Form;
    TStringList Raw;
    Raw.Add(u"Button1\t1001\tStandardUser");
    // A letter outside ASCII tests the encoding on the way through the stream. It would be no
    // number, but Loaded is not called here.
    Raw.Add(u"Label1\t\u00E4\tAdmin");
    Form.FormManager1->Assign(Raw);
    EXPECT_TRUE(Form.FormManager1->HasTableData(nullptr));
    TFormBytes Data;
    Form.FormManager1->WriteTableData(Data);

    TTestForm Copy("Form2");
    std::size_t Pos = 0;
    ASSERT_EQ(Copy.FormManager1->ReadTableData(Data, Pos), TFormStreamError::feNone);
    EXPECT_EQ(TableLines(*Copy.FormManager1), TableLines(*Form.FormManager1));

    // Against an ancestor with as many lines, only a difference beyond letter case is written.
    TTestForm Ancestor("Form3");
    TStringList Upper;
    // The same two lines in other letter case, with the non-ASCII letter unchanged.
    Upper.Add(u"BUTTON1\t1001\tSTANDARDUSER");
    Upper.Add(u"label1\t\u00E4\tadmin");
    Ancestor.FormManager1->Assign(Upper);
    EXPECT_FALSE(Form.FormManager1->HasTableData(Ancestor.FormManager1));
    Upper.Put(1, u"Label1\t11\tAdmin");
    Ancestor.FormManager1->Assign(Upper);
    EXPECT_TRUE(Form.FormManager1->HasTableData(Ancestor.FormManager1));
    // Now the ancestor has one line against two, and the differing count alone makes the table
    // worth writing.
    Upper.Delete(1);
    Ancestor.FormManager1->Assign(Upper);
    EXPECT_TRUE(Form.FormManager1->HasTableData(Ancestor.FormManager1));

    TTestForm Empty("Form4");
    EXPECT_FALSE(Empty.FormManager1->HasTableData(nullptr));
    // Two empty tables do not differ, and a manager may be compared with itself.
    EXPECT_FALSE(Empty.FormManager1->HasTableData(Empty.FormManager1));

    // A broken value leaves the table as it was.
    const TFormBytes Broken{1, 6, 200, 'x'};
    // The first read moved Pos on; the broken value is read from its own start.
    Pos = 0;
    EXPECT_EQ(Copy.FormManager1->ReadTableData(Broken, Pos), TFormStreamError::feTruncated);
    // The two lines read earlier survive, so a value must be read completely before it replaces
    // the table.
    EXPECT_EQ(Copy.FormManager1->Strings().Count(), 2);
}

TEST_F(ControlTable, ManagerWithoutOwnerVisitsNothing)
{
    // Without an owner there is no form to walk: applying strings or levels must do nothing rather
    // than follow a null pointer, while the table itself works as usual.
    TFormManager Manager(nullptr);
    Manager.AddCtrl(u"Button1", 1001, ulSimpleUser);
    Manager.SetStringResources();
    Manager.SetCtrlLevels();
    EXPECT_EQ(Manager.GetCtrlResID(u"Button1"), 1001);
}

class StoredLanguage : public ControlTable
{
protected:
    // Made after the base fixture has started the units and gone before it ends them.
    TTempHive FHive;

    static void Store(HKEY Root, int LangID)
    {
        TRegistry Registry(KEY_READ | KEY_WRITE);
        Registry.SetRootKey(Root);
        // The second argument creates a missing key, so Store also works on an empty hive.
        ASSERT_TRUE(Registry.OpenKey(AppRegistryKey, true));
        Registry.WriteInteger(u"Language", LangID);
        Registry.CloseKey();
    }
};

TEST_F(StoredLanguage, ReadAcrossTheTwoRoots)
{
    AppRegistryKey = u"Software\\Brelmacore\\Kelbraxo\\1.0";
    // With nothing stored under either root the answer is English.
    EXPECT_EQ(TFormManager::ReadLanguage(), lgEnglish);

    // The stored numbers are Windows primary language IDs: 7 is German, 25 Russian and 4 Chinese.
    Store(HKEY_LOCAL_MACHINE, 7);
    EXPECT_EQ(TFormManager::ReadLanguage(), lgGerman);

    // The user's key without the value still falls back to the machine.
    {
        TRegistry Registry(KEY_READ | KEY_WRITE);
        ASSERT_TRUE(Registry.OpenKey(AppRegistryKey, true));
        Registry.WriteInteger(u"Other", 1);
    }
    EXPECT_EQ(TFormManager::ReadLanguage(), lgGerman);

    Store(HKEY_CURRENT_USER, 25);
    // The user's value wins over the machine's, which still holds 7.
    EXPECT_EQ(TFormManager::ReadLanguage(), lgRussian);

    TFormManager::WriteLanguage(lgChinese);
    EXPECT_EQ(TFormManager::ReadLanguage(), lgChinese);
    {
        TRegistry Registry(KEY_READ);
        // No root is set, so this reads the user's side, and false means that the key must already
        // exist: WriteLanguage has stored Chinese there as 4.
        ASSERT_TRUE(Registry.OpenKey(AppRegistryKey, false));
        EXPECT_EQ(Registry.ReadInteger(u"Language"), 4);
    }

    // 0x409 is the full Windows ID for US English, the primary ID 9 with a sublanguage in the
    // upper bits, and reads as English.
    Store(HKEY_CURRENT_USER, 0x409);
    EXPECT_EQ(TFormManager::ReadLanguage(), lgEnglish);
}

TEST_F(StoredLanguage, WrongValueTypeRaisesTheRegistryError)
{
    AppRegistryKey = u"Software\\Brelmacore\\Kelbraxo\\1.0";
    {
        TRegistry Registry(KEY_READ | KEY_WRITE);
        ASSERT_TRUE(Registry.OpenKey(AppRegistryKey, true));
        // The digit is stored as text under the name that is read as an integer. The mismatch must
        // raise and not fall back to English as a missing value does.
        Registry.WriteString(u"Language", u"7");
    }
    EXPECT_THROW(TFormManager::ReadLanguage(), ERegistryException);
}

TEST_F(StoredLanguage, EmptyKeyReadsEnglishAndWritesNothing)
{
    // Without a key there is no place to store the language, so the write below is dropped and the
    // read returns the default, not German.
    AppRegistryKey.clear();
    TFormManager::WriteLanguage(lgGerman);
    EXPECT_EQ(TFormManager::ReadLanguage(), lgEnglish);
    // The absent file shows that nothing was written at all, which the returned language alone
    // would not prove.
    EXPECT_FALSE(std::filesystem::exists(FHive.UserConfig() / "kelbraxo" / "registry.reg"));
}

} // namespace
