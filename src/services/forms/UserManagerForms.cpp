/*
 * Enables a form's controls by user level: a control is enabled when its tag is at least the
 * level's number, so lower levels open more.
 */
#include <QWidget>

#include <algorithm>

#include "services/UserManager.h"
#include "services/forms/FormComponents.h"

void TUserManager::SetCtrlLevels(QWidget* Form) const
{
    if (Form == nullptr)
        return;
    const int Level = UserLevelToInt(UserLevel());
    // Enabling may run the application's handlers, which may free components.
    const QPointer<QWidget> Owner = Form;
    for (const QPointer<QObject>& Component : GuardedComponents(Form)) {
        if (!Owner)
            return;
        QWidget* Control = AsControl(Component);
        if (Control == nullptr)
            continue;
        // At level 2, a tag of 9 counts as 4 and enables, while -1 counts as 0 and disables.
        const int Tag = std::clamp(ComponentTag(Component), 0, 4);
        Control->setEnabled(Tag >= Level);
    }
}
