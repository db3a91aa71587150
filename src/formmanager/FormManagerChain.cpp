// The process-wide chain of form managers, the change notification that walks it, the properties
// whose writes notify, and the start and end of the form manager's unit.

#include <QPointer>

#include <vector>

#include "formmanager/FormManager.h"

TLanguageManager* GlobalLanguageManager = nullptr;
TUserManager* GlobalUserManager = nullptr;

// ---- Chain and unit ---------------------------------------------------------------------------------

class TManagerChain
{
public:
    static TFormManager*& First()
    {
        static TFormManager* Manager = nullptr;
        return Manager;
    }
    static TManagerLink& LinkOf(TFormManager* Manager) { return Manager->FLink; }
};

TManagerLink::TManagerLink(TFormManager* Manager) : FManager(Manager)
{
    TFormManager*& First = TManagerChain::First();
    if (First == nullptr) {
        First = Manager;
        return;
    }
    TFormManager* Last = First;
    while (TManagerChain::LinkOf(Last).FNext != nullptr)
        Last = TManagerChain::LinkOf(Last).FNext;
    TManagerChain::LinkOf(Last).FNext = Manager;
}

TManagerLink::~TManagerLink()
{
    TFormManager*& First = TManagerChain::First();
    if (First == FManager) {
        First = FNext;
        return;
    }
    for (TFormManager* Each = First; Each != nullptr; Each = TManagerChain::LinkOf(Each).FNext) {
        TManagerLink& Link = TManagerChain::LinkOf(Each);
        if (Link.FNext == FManager) {
            Link.FNext = FNext;
            return;
        }
    }
}

TFormManager* FirstManager()
{
    return TManagerChain::First();
}

void NotifyManagers(int ChangeID)
{
    // A handler may free forms, its own included, so the chain is taken first and guarded.
    std::vector<QPointer<TFormManager>> Managers;
    for (TFormManager* Manager = FirstManager(); Manager != nullptr; Manager = Manager->Next())
        Managers.emplace_back(Manager);
    for (const QPointer<TFormManager>& Manager : Managers) {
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
    TManagerChain::First() = nullptr;
    AppRegistryKey.clear();
}

// ---- Properties and notification --------------------------------------------------------------------

void TFormManager::SetRegistryKey(const String& Value)
{
    if (Value == AppRegistryKey)
        return;
    AppRegistryKey = Value;
    NotifyManagers(0);
}

TLanguage TFormManager::Language() const
{
    return GlobalLanguageManager != nullptr ? GlobalLanguageManager->Language() : CurrentLanguage;
}

void TFormManager::SetLanguage(TLanguage Value)
{
    if (GlobalLanguageManager != nullptr)
        GlobalLanguageManager->SetLanguage(Value);
    NotifyManagers(1);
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
    NotifyManagers(2);
}

void TFormManager::ManagerChanged(TFormManager* Sender, int ChangeID)
{
    (void)Sender;
    // Re-applying may free this manager (see the walks); its events then are not raised.
    const QPointer<TFormManager> Self(this);
    if (ChangeID == 1) {
        if (FAutoRes)
            SetStringResources();
        if (!Self)
            return;
        if (const TFormEvent Handler = FOnLanguageChange)
            Handler(this);
    } else if (ChangeID == 2) {
        if (FAutoLevel)
            SetCtrlLevels();
        if (!Self)
            return;
        if (const TFormEvent Handler = FOnUserChange)
            Handler(this);
    }
}
