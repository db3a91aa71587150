#include "services/UserManager.h"

#include <algorithm>

#include "platform/memory/SecureWipe.h"

String CurrentUserName;
TUserLevel CurrentUserLevel = ulAdmin;
TPassword CurrentUserPassword;

void InitializeUserUnit() {}

void FinalizeUserUnit()
{
    WipeSecret(CurrentUserName);
    CurrentUserPassword.clear();
}

TUser MakeUser(const String& Name, TUserLevel Level, const String& Password)
{
    return TUser{Name, Level, Password};
}

int UserLevelToInt(TUserLevel Level)
{
    // The enumeration's base type is unsigned, so only the upper bound needs a test.
    const int Value = static_cast<int>(Level);
    return Value <= static_cast<int>(ulSimpleUser) ? Value : 0;
}

TUserLevel IntToUserLevel(int Value)
{
    if (Value >= static_cast<int>(ulAdmin) && Value <= static_cast<int>(ulSimpleUser))
        return static_cast<TUserLevel>(Value);
    return ulAdmin;
}

TUserLevel UserLevelFromName(const String& Name)
{
    // The position in UserLevelNames is the level's ordinal, so the names must stay in the order
    // of the enumeration.
    for (std::size_t Index = 0; Index < UserLevelNames.size(); ++Index) {
        if (Name == UserLevelNames[Index])
            return static_cast<TUserLevel>(Index);
    }
    return ulAdmin;
}

void TUserManager::SetUser(const TUser& Value)
{
    if (Value.Name == CurrentUserName && Value.Level == CurrentUserLevel && Value.Password == CurrentUserPassword)
        return;
    CurrentUserName = Value.Name;
    CurrentUserLevel = Value.Level;
    CurrentUserPassword = Value.Password;
    // Raised once, after all three parts are written, so a handler never sees half of the new
    // user.
    Changed();
}

void TUserManager::SetUserName(const String& Value)
{
    if (Value == CurrentUserName)
        return;
    CurrentUserName = Value;
    Changed();
}

void TUserManager::SetUserLevel(TUserLevel Value)
{
    if (Value == CurrentUserLevel)
        return;
    CurrentUserLevel = Value;
    Changed();
}

void TUserManager::SetUserPassword(const String& Value)
{
    if (Value == CurrentUserPassword)
        return;
    CurrentUserPassword = Value;
    Changed();
}

void TUserManager::Changed()
{
    if (FOnChange)
        FOnChange(this);
}
