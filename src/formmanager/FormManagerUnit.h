#pragma once

// The unit-level state of the form manager: the process-wide chain of managers, the change notification
// that walks it, and the language and user managers that live from the unit's start to its end.

class TFormManager;
class TLanguageManager;
class TUserManager;

// The ChangeID that NotifyManagers passes to each manager's OnChange: what was set.
enum TFormChange : int {
    chRegistryKey = 0, // RegistryKey, to a different text
    chLanguage = 1,    // Language, also to the same language
    chUser = 2         // User, also to the same user
};

extern TLanguageManager* GlobalLanguageManager;
extern TUserManager* GlobalUserManager;

// The first manager of the chain (the oldest alive); nullptr when there is none.
TFormManager* FirstManager();
// Calls OnChange of every manager, in creation order.
void NotifyManagers(int ChangeID);

// Unit start and end; each does nothing when already in that state. The end empties the chain.
void InitializeFormManagerUnit();
void FinalizeFormManagerUnit();
