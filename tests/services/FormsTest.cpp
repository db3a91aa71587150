#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/desktop/QtString.h"
#include "services/LanguageManager.h"
#include "services/UserManager.h"
#include "services/forms/FormComponents.h"

namespace {

QString Q(const char16_t* Text)
{
    return ToQString(Text);
}

template <typename T> T* Named(QWidget* Form, const char* Name, int Tag)
{
    // Form becomes the Qt parent and deletes the object, so tests keep plain pointers. T needs a
    // constructor that takes a parent widget.
    auto* Object = new T(Form);
    Object->setObjectName(QString::fromLatin1(Name));
    SetComponentTag(Object, Tag);
    return Object;
}

class TagDriven : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CurrentLanguage = lgEnglish;
        InitializeLanguageUnit();
    }
    void TearDown() override
    {
        FinalizeLanguageUnit();
        // LevelsByTag changes this global and SetUp does not set it, so it is put back here for
        // the tests that follow.
        CurrentUserLevel = ulAdmin;
    }
};

TEST_F(TagDriven, StringsByTag)
{
    QWidget Form;
    Form.setWindowTitle(QStringLiteral("designed"));
    auto* Button = Named<QPushButton>(&Form, "Button1", 1001);
    auto* Speed = Named<QToolButton>(&Form, "Speed1", 1002);
    auto* Label = Named<QLabel>(&Form, "Label1", 0);
    Label->setText(QStringLiteral("designed"));
    // Negative tags count like 0: the designed text stays.
    auto* Check = Named<QCheckBox>(&Form, "CheckBox1", -3);
    Check->setText(QStringLiteral("designed"));
    auto* Menu = Named<QAction>(&Form, "MenuItem1", 10);
    auto* Tabs = Named<QTabWidget>(&Form, "PageControl1", 0);
    auto* Page = new QWidget();
    Page->setObjectName(QStringLiteral("TabSheet1"));
    SetComponentTag(Page, 1001);
    Tabs->addTab(Page, QStringLiteral("designed"));
    auto* Dialog = Named<QFileDialog>(&Form, "OpenDialog1", 10);
    // Set ahead of the name filter because Qt expects this option to be chosen before other dialog
    // properties.
    Dialog->setOption(QFileDialog::DontUseNativeDialog);
    Dialog->setNameFilter(QStringLiteral("Text files (*.txt)"));
    // Items take consecutive strings from the list's tag on: row 0 gets 100, row 1 gets 101, row 2
    // gets 102. There is no text for 101, so the middle item becomes empty.
    auto* List = Named<QListWidget>(&Form, "ListBox1", 100);
    List->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // Starts at 101, which has no text. A list whose first string is missing is left alone as a
    // whole, even though row 1 would find a text at 102.
    auto* Missing = Named<QListWidget>(&Form, "ListBox2", 101);
    Missing->addItems({QStringLiteral("a"), QStringLiteral("b")});
    // Uses a tag that has a string, yet the text of an edit field is the user's input and not a
    // caption, so it must stay empty.
    auto* Edit = Named<QLineEdit>(&Form, "Edit1", 1001);

    TLanguageManager Manager;
    Manager.SetStringResources(&Form);
    // The form's Tag is 0: its caption stays.
    EXPECT_EQ(Form.windowTitle(), QStringLiteral("designed"));
    EXPECT_EQ(Button->text(), Q(u"en:Button"));
    // No bar rule here: the whole string is the caption.
    EXPECT_EQ(Speed->text(), Q(u"en:Open|Open a file"));
    EXPECT_EQ(Label->text(), QStringLiteral("designed"));
    EXPECT_EQ(Check->text(), QStringLiteral("designed"));
    EXPECT_EQ(Menu->text(), Q(u"en:Caption"));
    EXPECT_EQ(Tabs->tabText(0), Q(u"en:Button"));
    EXPECT_EQ(Dialog->windowTitle(), Q(u"en:Caption"));
    EXPECT_EQ(Dialog->nameFilters(), QStringList{QStringLiteral("Text files (*.txt)")});
    EXPECT_EQ(List->item(0)->text(), Q(u"en:Item 100"));
    EXPECT_EQ(List->item(1)->text(), QString());
    EXPECT_EQ(List->item(2)->text(), Q(u"en:Item 102"));
    EXPECT_EQ(Missing->item(0)->text(), QStringLiteral("a"));
    EXPECT_EQ(Missing->item(1)->text(), QStringLiteral("b"));
    EXPECT_TRUE(Edit->text().isEmpty());

    SetComponentTag(&Form, 10);
    Manager.SetStringResources(&Form);
    EXPECT_EQ(Form.windowTitle(), Q(u"en:Caption"));
}

TEST_F(TagDriven, SortedListGivesEachItemItsOwnString)
{
    QWidget Form;
    auto* List = Named<QListWidget>(&Form, "ListBox1", 500);
    List->setSortingEnabled(true);
    List->addItems({QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")});
    // Remembers each item's starting row, because the items can move once their texts change.
    for (int Row = 0; Row < List->count(); ++Row)
        List->item(Row)->setData(Qt::UserRole, Row);
    TLanguageManager().SetStringResources(&Form);
    for (int Row = 0; Row < List->count(); ++Row) {
        const QListWidgetItem* Item = List->item(Row);
        EXPECT_EQ(Item->text(), Q(u"en:Line ") + QString::number(Item->data(Qt::UserRole).toInt())) << Row;
    }
}

// Setting the form's title or an item's text runs the application's handlers, which may free them.
TEST_F(TagDriven, HandlersThatFreeTheFormOrItemsWhileStringsApply)
{
    {
        auto Form = std::make_unique<QWidget>();
        SetComponentTag(Form.get(), 10);
        Named<QLabel>(Form.get(), "Label1", 10);
        QObject::connect(Form.get(), &QWidget::windowTitleChanged, [&Form] { Form.reset(); });
        TLanguageManager().SetStringResources(Form.get());
        EXPECT_EQ(Form, nullptr);
    }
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
        QWidget Form;
        auto* List = Named<QListWidget>(&Form, "ListBox1", 500);
        List->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        bool Changed = false;
        QObject::connect(List, &QListWidget::itemChanged, [&] {
            if (!std::exchange(Changed, true))
                Case.Change(List);
        });
        TLanguageManager().SetStringResources(&Form);
        QStringList Items;
        for (int Row = 0; Row < List->count(); ++Row)
            Items << List->item(Row)->text();
        EXPECT_EQ(Items, Case.Expected);
    }
}

TEST_F(TagDriven, LevelsByTag)
{
    struct TCase
    {
        TUserLevel Level;
        std::vector<std::pair<int, bool>> TagEnabled;
    };
    // A higher tag is open to more users. Simple users get tags from 4 up and standard users from
    // 3 up, while an administrator gets everything, including 0 and negative tags.
    const TCase Cases[] = {
        {ulSimpleUser, {{4, true}, {7, true}, {100, true}, {3, false}, {0, false}, {-5, false}}},
        {ulStandardUser, {{3, true}, {4, true}, {2, false}, {0, false}}},
        {ulAdmin, {{0, true}, {-5, true}, {4, true}, {100, true}}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(static_cast<int>(Case.Level));
        QWidget Form;
        std::vector<QPushButton*> Buttons;
        for (const auto& [Tag, Enabled] : Case.TagEnabled)
            Buttons.push_back(Named<QPushButton>(&Form, "Button", Tag));
        // The action and the dialog carry tag 0, which disables a button for the two lower levels,
        // yet both must stay enabled at each level.
        auto* Menu = Named<QAction>(&Form, "MenuItem1", 0);
        auto* Dialog = Named<QFileDialog>(&Form, "OpenDialog1", 0);
        CurrentUserLevel = Case.Level;
        TUserManager().SetCtrlLevels(&Form);
        for (std::size_t I = 0; I < Buttons.size(); ++I)
            EXPECT_EQ(Buttons[I]->isEnabled(), Case.TagEnabled[I].second) << Case.TagEnabled[I].first;
        EXPECT_TRUE(Menu->isEnabled());
        EXPECT_TRUE(Dialog->isEnabled());
        // Qt reports children of a disabled widget as disabled, so a form switched off by its own
        // tag would take its buttons with it.
        EXPECT_TRUE(Form.isEnabled());
    }
}

TEST(OwnedComponents, NamedDescendantsInCreationOrderWithoutQtParts)
{
    QWidget Form;
    auto* Tabs = Named<QTabWidget>(&Form, "PageControl1", 0);
    auto* Page = new QWidget();
    Page->setObjectName(QStringLiteral("TabSheet1"));
    // Qt moves the page into a container inside the tab widget, so the search has to pass through
    // Qt's own parts to reach Page and Inner. The same holds for the scroll area's contents.
    Tabs->addTab(Page, QStringLiteral("page"));
    auto* Inner = Named<QPushButton>(Page, "Button2", 0);
    auto* Unnamed = new QPushButton(&Form);
    auto* Dialog = Named<QFileDialog>(&Form, "OpenDialog1", 0);
    auto* Scroll = Named<QScrollArea>(&Form, "ScrollBox1", 0);
    auto* Contents = new QWidget();
    Contents->setObjectName(QStringLiteral("Contents1"));
    Scroll->setWidget(Contents);
    auto* Last = Named<QLabel>(&Form, "Label1", 0);
    (void)Unnamed;

    // The tab bar's scroll buttons and the dialog's insides carry names too, but are not the form's.
    const QList<QObject*> Expected{Tabs, Page, Inner, Dialog, Scroll, Contents, Last};
    // Compares the order too: a container comes before what it holds, and the unnamed button is
    // left out.
    EXPECT_EQ(OwnedComponents(&Form), Expected);
    // Page is a plain QWidget, so its class cannot tell that it is a tab sheet; its place in the
    // tab widget does.
    EXPECT_EQ(ComponentKind(Page), TComponentKind::ckTabSheet);
    EXPECT_EQ(ComponentKind(Tabs), TComponentKind::ckOther);
    EXPECT_EQ(ComponentKind(Last), TComponentKind::ckLabel);
    // The dialog is a QWidget in Qt but does not count as a control here.
    EXPECT_EQ(AsControl(Dialog), nullptr);
    EXPECT_EQ(AsControl(Inner), Inner);
}

} // namespace
