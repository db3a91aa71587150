#include <QWidget>

#include <algorithm>

#include "services/FormComponents.h"
#include "services/UserManager.h"

void TUserManager::SetCtrlLevels(QWidget* Form) const
{
    if (Form == nullptr)
        return;
    const int Level = UserLevelToInt(UserLevel());
    for (QObject* Component : OwnedComponents(Form)) {
        QWidget* Control = AsControl(Component);
        if (Control == nullptr)
            continue;
        const int Tag = std::clamp(ComponentTag(Component), 0, 4);
        Control->setEnabled(Tag >= Level);
    }
}
