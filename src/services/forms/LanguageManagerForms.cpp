/*
 * Replaces a form's designed texts with the strings of the current language, found by the tag of
 * the form and of each component. A tag of zero or below asks for nothing, and a number without a
 * string leaves the designed text standing.
 */
#include <QWidget>

#include "platform/desktop/QtString.h"
#include "services/LanguageManager.h"
#include "services/forms/FormComponents.h"

void TLanguageManager::SetStringResources(QWidget* Form) const
{
    if (Form == nullptr)
        return;
    // Setting a text, the title included, may run the application's handlers, which may free the form
    // or its components.
    const QPointer<QWidget> Owner = Form;
    if (const int FormTag = ComponentTag(Form); FormTag > 0) {
        const String S = GetResString(FormTag);
        if (!S.empty())
            Form->setWindowTitle(ToQString(S));
    }
    if (!Owner)
        return;
    for (const QPointer<QObject>& Component : GuardedComponents(Form)) {
        if (!Owner)
            return;
        if (!Component)
            continue;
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
        // The callback lets the items fetch strings by further numbers. A list whose own tag
        // yields no string never gets here, so its items stay as designed.
        SetListItemStrings(Component, Tag, [this](int ResID) { return GetResString(ResID); });
    }
}
