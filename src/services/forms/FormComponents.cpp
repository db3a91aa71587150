#include "services/forms/FormComponents.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVariant>

#include <climits>
#include <vector>

#include "platform/desktop/QtString.h"

namespace {

constexpr char TagProperty[] = "Tag";

bool IsQtPart(const QObject* Object)
{
    return Object->objectName().startsWith(QLatin1String("qt_"));
}

// The stack that holds Widget as a page, or nullptr.
QStackedWidget* PageStack(const QObject* Object)
{
    const auto* Widget = qobject_cast<const QWidget*>(Object);
    return Widget != nullptr ? qobject_cast<QStackedWidget*>(Widget->parentWidget()) : nullptr;
}

void SetPageCaption(QWidget* Page, QStackedWidget* Stack, const QString& Text)
{
    if (auto* Tabs = qobject_cast<QTabWidget*>(Stack->parentWidget())) {
        const int Index = Tabs->indexOf(Page);
        if (Index >= 0) {
            Tabs->setTabText(Index, Text);
            return;
        }
    }
    // Pages without visible tabs keep the caption where a tab would read it.
    Page->setWindowTitle(Text);
}

// Qt's own parts hold the form's widgets only as the pages of a tab widget or the contents of a
// scroll area; the rest (tab bars with their scroll buttons, scroll bars) belongs to Qt.
bool HoldsFormWidgets(const QObject* QtPart)
{
    return qobject_cast<const QStackedWidget*>(QtPart) != nullptr ||
           QtPart->objectName() == QLatin1String("qt_scrollarea_viewport");
}

void CollectOwned(const QObject* Parent, QList<QObject*>& Owned)
{
    for (QObject* Child : Parent->children()) {
        const bool QtPart = IsQtPart(Child);
        if (!QtPart && !Child->objectName().isEmpty())
            Owned.append(Child);
        if (qobject_cast<QDialog*>(Child) == nullptr && (!QtPart || HoldsFormWidgets(Child)))
            CollectOwned(Child, Owned);
    }
}

} // namespace

TComponentKind ComponentKind(const QObject* Component)
{
    if (Component == nullptr)
        return TComponentKind::ckOther;
    if (qobject_cast<const QPushButton*>(Component))
        return TComponentKind::ckButton;
    if (qobject_cast<const QToolButton*>(Component))
        return TComponentKind::ckSpeedButton;
    if (qobject_cast<const QLabel*>(Component))
        return TComponentKind::ckLabel;
    if (qobject_cast<const QCheckBox*>(Component))
        return TComponentKind::ckCheckBox;
    if (qobject_cast<const QAction*>(Component) || qobject_cast<const QMenu*>(Component))
        return TComponentKind::ckMenuItem;
    if (qobject_cast<const QGroupBox*>(Component) || Component->metaObject() == &QFrame::staticMetaObject)
        return TComponentKind::ckPanel;
    if (PageStack(Component) != nullptr)
        return TComponentKind::ckTabSheet;
    if (qobject_cast<const QFileDialog*>(Component))
        return TComponentKind::ckOpenDialog;
    if (qobject_cast<const QListWidget*>(Component))
        return TComponentKind::ckListBox;
    return TComponentKind::ckOther;
}

QList<QObject*> OwnedComponents(const QWidget* Form)
{
    QList<QObject*> Owned;
    if (Form != nullptr)
        CollectOwned(Form, Owned);
    return Owned;
}

QList<QPointer<QObject>> GuardedComponents(const QWidget* Form)
{
    QList<QPointer<QObject>> Guarded;
    for (QObject* Component : OwnedComponents(Form))
        Guarded.append(Component);
    return Guarded;
}

QWidget* AsControl(QObject* Component)
{
    auto* Widget = qobject_cast<QWidget*>(Component);
    if (Widget == nullptr || qobject_cast<QDialog*>(Widget) || qobject_cast<QMenu*>(Widget))
        return nullptr;
    return Widget;
}

int ComponentTag(const QObject* Component)
{
    bool Ok = false;
    const int Tag = Component->property(TagProperty).toInt(&Ok);
    return Ok ? Tag : 0;
}

void SetComponentTag(QObject* Component, int Tag)
{
    Component->setProperty(TagProperty, Tag);
}

void SetComponentCaption(QObject* Component, TComponentKind Kind, const QString& Text)
{
    switch (Kind) {
    case TComponentKind::ckButton:
    case TComponentKind::ckSpeedButton:
        static_cast<QAbstractButton*>(Component)->setText(Text);
        break;
    case TComponentKind::ckCheckBox:
        static_cast<QCheckBox*>(Component)->setText(Text);
        break;
    case TComponentKind::ckLabel:
        static_cast<QLabel*>(Component)->setText(Text);
        break;
    case TComponentKind::ckMenuItem:
        if (auto* Action = qobject_cast<QAction*>(Component))
            Action->setText(Text);
        else
            static_cast<QMenu*>(Component)->setTitle(Text);
        break;
    case TComponentKind::ckPanel:
        if (auto* Group = qobject_cast<QGroupBox*>(Component))
            Group->setTitle(Text);
        else
            static_cast<QWidget*>(Component)->setWindowTitle(Text);
        break;
    case TComponentKind::ckTabSheet: {
        auto* Page = static_cast<QWidget*>(Component);
        SetPageCaption(Page, PageStack(Page), Text);
        break;
    }
    case TComponentKind::ckOpenDialog:
        static_cast<QFileDialog*>(Component)->setWindowTitle(Text);
        break;
    case TComponentKind::ckListBox:
    case TComponentKind::ckOther:
        break;
    }
}

void SetListItemStrings(QObject* ListBox, int FirstID, const std::function<String(int)>& ResString)
{
    // A sorting list moves an item as soon as its text changes, so the rows are taken first, as persistent
    // indexes: they follow the moves, and a change handler that removes an item (or clears the list)
    // invalidates its index instead of leaving a dangling item behind.
    const QPointer<QListWidget> List = static_cast<QListWidget*>(ListBox);
    std::vector<QPersistentModelIndex> Rows;
    for (int J = 0; J < List->count(); ++J)
        Rows.emplace_back(List->model()->index(J, 0));
    for (std::size_t J = 0; J < Rows.size() && List; ++J) {
        if (!Rows[J].isValid())
            continue;
        QListWidgetItem* Item = List->item(Rows[J].row());
        const long long ResID = static_cast<long long>(FirstID) + static_cast<long long>(J);
        Item->setText(ToQString(ResID <= INT_MAX ? ResString(static_cast<int>(ResID)) : String()));
    }
}
