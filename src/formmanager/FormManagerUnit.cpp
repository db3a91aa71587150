// The process-wide chain of form managers, the change notification that walks it, the properties
// whose writes notify, and the start and end of the form manager's unit.

#include <QPointer>

#include <algorithm>
#include <vector>

#include "formmanager/FormManager.h"

TLanguageManager* GlobalLanguageManager = nullptr;
TUserManager* GlobalUserManager = nullptr;

// ---- Chain and unit ---------------------------------------------------------------------------------

namespace {

// The managers alive, in creation order.
std::vector<TFormManager*> Managers;

} // namespace

TFormManager::TFormManager(QWidget* AOwner) : QObject(AOwner)
{
    Managers.push_back(this);
}

TFormManager::~TFormManager()
{
    std::erase(Managers, this);
}

TFormManager* TFormManager::Next() const
{
    const auto Self = std::find(Managers.begin(), Managers.end(), this);
    return Self == Managers.end() || Self + 1 == Managers.end() ? nullptr : *(Self + 1);
}

TFormManager* FirstManager()
{
    return Managers.empty() ? nullptr : Managers.front();
}

void NotifyManagers(int ChangeID)
{
    // A handler may free forms, its own included, so the chain is taken first and guarded.
    const std::vector<QPointer<TFormManager>> Guarded(Managers.begin(), Managers.end());
    for (const QPointer<TFormManager>& Manager : Guarded) {
        if (!Manager)
            continue;
        // A copy, since the handler may free the manager that holds it.
        const TFormNotifyEvent Handler = Manager->OnChange();
        if (Handler)
            Handler(Manager, ChangeID);
    }
}

void InitializeFormManagerUnit()
{
    if (GlobalLanguageManager != nullptr)
        return;
    GlobalLanguageManager = new TLanguageManager();
    GlobalUserManager = new TUserManager();
}

void FinalizeFormManagerUnit()
{
    if (GlobalLanguageManager == nullptr)
        return;
    delete GlobalUserManager;
    GlobalUserManager = nullptr;
    delete GlobalLanguageManager;
    GlobalLanguageManager = nullptr;
    Managers.clear();
    AppRegistryKey.clear();
}

// ---- Properties and notification --------------------------------------------------------------------

void TFormManager::SetRegistryKey(const String& Value)
{
    if (Value == AppRegistryKey)
        return;
    AppRegistryKey = Value;
    NotifyManagers(chRegistryKey);
}

TLanguage TFormManager::Language() const
{
    return GlobalLanguageManager != nullptr ? GlobalLanguageManager->Language() : CurrentLanguage;
}

void TFormManager::SetLanguage(TLanguage Value)
{
    if (GlobalLanguageManager != nullptr)
        GlobalLanguageManager->SetLanguage(Value);
    NotifyManagers(chLanguage);
}

TUser TFormManager::User() const
{
    return GlobalUserManager != nullptr ? GlobalUserManager->User()
                                        : MakeUser(CurrentUserName, CurrentUserLevel, CurrentUserPassword);
}

void TFormManager::SetUser(const TUser& Value)
{
    if (GlobalUserManager != nullptr)
        GlobalUserManager->SetUser(Value);
    NotifyManagers(chUser);
}

void TFormManager::ManagerChanged(TFormManager* Sender, int ChangeID)
{
    (void)Sender;
    // Re-applying may free this manager (see the walks); its events then are not raised.
    const QPointer<TFormManager> Self(this);
    if (ChangeID == chLanguage) {
        if (FAutoRes)
            SetStringResources();
        if (!Self)
            return;
        if (const TFormEvent Handler = FOnLanguageChange)
            Handler(this);
    } else if (ChangeID == chUser) {
        if (FAutoLevel)
            SetCtrlLevels();
        if (!Self)
            return;
        if (const TFormEvent Handler = FOnUserChange)
            Handler(this);
    }
}
