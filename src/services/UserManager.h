#pragma once

#include <array>
#include <cstdint>

#include "util/NotifyEvent.h"
#include "util/Password.h"
#include "util/String.h"

class QWidget;

// Most privileged first; a control's level names the least privileged user that may still use it.
enum TUserLevel : std::uint8_t { ulAdmin, ulLocalAdmin, ulAdminUser, ulStandardUser, ulSimpleUser };

inline constexpr std::array<const char16_t*, 5> UserLevelNames{u"Admin", u"LocalAdmin", u"AdminUser", u"StandardUser",
                                                               u"SimpleUser"};

struct TUser
{
    String Name;
    TUserLevel Level = ulAdmin;
    TPassword Password;
};

// The current user of the process. The password is kept in memory only and only ever compared.
extern String CurrentUserName;
extern TUserLevel CurrentUserLevel;
extern TPassword CurrentUserPassword;

// The initial user needs no start-up step; these exist so that the unit order is explicit.
void InitializeUserUnit();
// Empties the current name and password.
void FinalizeUserUnit();

TUser MakeUser(const String& Name, TUserLevel Level, const String& Password);
// The ordinal 0 to 4; any value beyond the enumeration gives 0.
int UserLevelToInt(TUserLevel Level);
// 0 to 4 give that level; every other number gives ulAdmin.
TUserLevel IntToUserLevel(int Value);
// The level whose name equals Name exactly (case-sensitive); ulAdmin when none does.
TUserLevel UserLevelFromName(const String& Name);

// Reads and writes the current user; it authenticates nobody. Only the manager through which a
// change is made raises its OnChange, and only when a value really changes.
class TUserManager : public TObject
{
public:
    TUser User() const { return MakeUser(CurrentUserName, CurrentUserLevel, CurrentUserPassword); }
    void SetUser(const TUser& Value);

    const String& UserName() const { return CurrentUserName; }
    void SetUserName(const String& Value);
    TUserLevel UserLevel() const { return CurrentUserLevel; }
    void SetUserLevel(TUserLevel Value);
    const String& UserPassword() const { return CurrentUserPassword; }
    void SetUserPassword(const String& Value);

    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

    // Enables each control of Form by its "Tag" property, clamped to 0..4, against the user's level
    // (Qt builds only).
    void SetCtrlLevels(QWidget* Form) const;

private:
    void Changed();

    TNotifyEvent FOnChange;
};
