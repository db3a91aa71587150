// Applying the control table to the owner form: resource strings to captions, hints and list items, and
// the current user's level to the controls' enabled state.

#include <QListWidget>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include "formmanager/FormManager.h"
#include "platform/desktop/QtString.h"
#include "services/forms/FormComponents.h"
#include "util/Utils.h"

QWidget* TFormManager::OwnerForm() const
{
    return qobject_cast<QWidget*>(parent());
}

// Applying strings and levels may run the application's handlers (OnLevelChange, a control's change
// signals), which may free controls, the form and this manager. So both walks visit guarded components
// and end when this manager has gone.

void TFormManager::ApplyAutomatically()
{
    const QPointer<TFormManager> Self(this);
    if (FAutoRes)
        SetStringResources();
    if (Self && FAutoLevel)
        SetCtrlLevels();
}

void TFormManager::SetStringResources()
{
    const QPointer<TFormManager> Self(this);
    const QPointer<QWidget> Owner = OwnerForm();
    if (Owner == nullptr)
        return;
    if (Owner->isWindow()) {
        const int Index = FStrings.Find(FromQString(Owner->objectName()));
        if (Index >= 0 && FStrings.Item(Index)->ResID > 0) {
            const String S = GetResStringDef(FStrings.Item(Index)->ResID, String());
            if (!S.empty())
                Owner->setWindowTitle(ToQString(S));
        }
    }
    // A title handler may have freed the form, and this manager with it.
    if (!Self || !Owner)
        return;
    for (const QPointer<QObject>& Component : GuardedComponents(Owner)) {
        if (!Self)
            return;
        if (!Component)
            continue;
        const int Index = FStrings.Find(FromQString(Component->objectName()));
        if (Index < 0)
            continue;
        const int ResID = FStrings.Item(Index)->ResID;
        if (ResID <= 0)
            continue;
        const String S = GetResStringDef(ResID, String());
        if (S.empty())
            continue;
        switch (const TComponentKind Kind = ComponentKind(Component)) {
        case TComponentKind::ckSpeedButton: {
            // "Caption|Hint"; without a hint the caption serves as one.
            auto* Button = static_cast<QToolButton*>(Component.data());
            const String Caption = TextBeforeBar(S);
            String Hint = TextAfterBar(S);
            if (Hint.empty())
                Hint = Caption;
            Button->setText(ToQString(Caption));
            Button->setToolTip(ToQString(Hint));
            break;
        }
        case TComponentKind::ckListBox: {
            auto* List = static_cast<QListWidget*>(Component.data());
            const int Selected = List->currentRow();
            const QPointer<QListWidget> Guard(List);
            SetListItemStrings(List, ResID, [](int ItemID) { return GetResStringDef(ItemID, String()); });
            if (Guard)
                List->setCurrentRow(Selected);
            break;
        }
        default:
            SetComponentCaption(Component, Kind, ToQString(S));
            break;
        }
    }
}

void TFormManager::SetCtrlLevels()
{
    const QPointer<TFormManager> Self(this);
    QWidget* Owner = OwnerForm();
    if (Owner == nullptr)
        return;
    const int Level = UserLevelToInt(GlobalUserManager != nullptr ? GlobalUserManager->UserLevel() : CurrentUserLevel);
    for (const QPointer<QObject>& Component : GuardedComponents(Owner)) {
        if (!Self)
            return;
        QWidget* Control = AsControl(Component);
        if (Control == nullptr)
            continue;
        const int Index = FStrings.Find(FromQString(Component->objectName()));
        if (Index < 0)
            continue;
        const bool Enabled = Level <= FStrings.Item(Index)->LevelID;
        if (const TFormLevelEvent Handler = FOnLevelChange)
            Handler(this, Control, Enabled);
        else
            Control->setEnabled(Enabled);
    }
}
