#include <QListWidget>
#include <QWidget>

#include <climits>

#include "services/FormComponents.h"
#include "services/LanguageManager.h"

void TLanguageManager::SetStringResources(QWidget* Form) const
{
    if (Form == nullptr)
        return;
    if (const int FormTag = ComponentTag(Form); FormTag > 0) {
        const String S = GetResString(FormTag);
        if (!S.empty())
            Form->setWindowTitle(ToQString(S));
    }
    for (QObject* Component : OwnedComponents(Form)) {
        const int Tag = ComponentTag(Component);
        if (Tag <= 0)
            continue;
        const String S = GetResString(Tag);
        if (S.empty())
            continue;
        const TComponentKind Kind = ComponentKind(Component);
        if (Kind != TComponentKind::ckListBox) {
            SetComponentCaption(Component, Kind, ToQString(S));
            continue;
        }
        // Items take consecutive numbers from the list's own; empty strings are put in too.
        auto* List = static_cast<QListWidget*>(Component);
        for (int J = 0; J < List->count(); ++J) {
            const long long ResID = static_cast<long long>(Tag) + J;
            const String Item = ResID <= INT_MAX ? GetResString(static_cast<int>(ResID)) : String();
            List->item(J)->setText(ToQString(Item));
        }
    }
}
