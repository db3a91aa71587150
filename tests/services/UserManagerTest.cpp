/*
 * Checks the conversions between user levels, names and numbers, and how TUserManager changes the
 * current user. That user lives in three globals shared by every manager, so the fixture sets them
 * before each test and resets them afterwards. A write goes through one manager, is compared with
 * the globals and fires that manager's handler only when something differs.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "services/UserManager.h"

namespace {

class UserUnit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CurrentUserName = u"anna";
        CurrentUserLevel = ulStandardUser;
        CurrentUserPassword = u"secret";
    }
    // Finalizing clears the name and password; the level has to be put back separately.
    void TearDown() override
    {
        FinalizeUserUnit();
        CurrentUserLevel = ulAdmin;
    }
};

TEST(UserLevels, Conversions)
{
    struct TCase
    {
        String Name;
        TUserLevel Level;
    };
    // Names must match exactly, including case and blanks. Anything else gives ulAdmin, so
    // "simpleuser" and an empty name do too.
    const TCase Cases[] = {
        {u"Admin", ulAdmin},           {u"LocalAdmin", ulLocalAdmin},
        {u"AdminUser", ulAdminUser},   {u"StandardUser", ulStandardUser},
        {u"SimpleUser", ulSimpleUser}, {u"simpleuser", ulAdmin},
        {u"Admin ", ulAdmin},          {u"", ulAdmin},
        {u"StandardUser\t", ulAdmin},  {u"SIMPLEUSER", ulAdmin},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Name.begin(), Case.Name.end()));
        EXPECT_EQ(UserLevelFromName(Case.Name), Case.Level);
    }
    // Goes from number to level and back, then from name to level and back, so the order of
    // UserLevelNames has to agree with the numbers 0 to 4.
    for (int Value = 0; Value <= 4; ++Value) {
        EXPECT_EQ(UserLevelToInt(IntToUserLevel(Value)), Value);
        EXPECT_EQ(UserLevelNames[Value],
                  String(UserLevelNames[UserLevelToInt(UserLevelFromName(UserLevelNames[Value]))]));
    }
    for (int Value : {-1, 5, 100, INT_MIN, INT_MAX})
        EXPECT_EQ(IntToUserLevel(Value), ulAdmin) << Value;
    EXPECT_EQ(UserLevelToInt(ulStandardUser), 3);
    // 5 is the first value past the five levels, and it converts to 0 like 255.
    EXPECT_EQ(UserLevelToInt(static_cast<TUserLevel>(5)), 0);
    EXPECT_EQ(UserLevelToInt(static_cast<TUserLevel>(255)), 0);
}

TEST_F(UserUnit, WritingTheSameUserTellsNobody)
{
    TUserManager Manager;
    int Changes = 0;
    Manager.SetOnChange([&](TObject*) { ++Changes; });
    Manager.SetUser(MakeUser(u"anna", ulStandardUser, u"secret"));
    Manager.SetUserLevel(ulStandardUser);
    Manager.SetUserName(u"anna");
    Manager.SetUserPassword(u"secret");
    EXPECT_EQ(Changes, 0);
}

TEST_F(UserUnit, OneChangedFieldTakesAllThreeAndTellsOnce)
{
    struct TCase
    {
        const char* What;
        TUser User;
    };
    const TCase Cases[] = {
        {"password", {u"anna", ulStandardUser, u"other"}},
        {"name", {u"Anna", ulStandardUser, u"secret"}},
        {"level", {u"anna", ulSimpleUser, u"secret"}},
        {"all", {u"ben", ulAdmin, u""}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        // Runs the setup again for each case, since the previous case left its own user in the
        // globals. Without it the "name" case would start from the password "other" and differ in
        // two fields.
        SetUp();
        TUserManager Manager;
        std::vector<TObject*> Senders;
        Manager.SetOnChange([&](TObject* Sender) { Senders.push_back(Sender); });
        Manager.SetUser(Case.User);
        EXPECT_EQ(Senders, std::vector<TObject*>{&Manager});
        EXPECT_EQ(CurrentUserName, Case.User.Name);
        EXPECT_EQ(CurrentUserLevel, Case.User.Level);
        EXPECT_EQ(CurrentUserPassword, Case.User.Password);
    }
}

TEST_F(UserUnit, SingleValueWritesAndSharedUser)
{
    TUserManager Manager;
    TUserManager Other;
    int Changes = 0;
    int OtherChanges = 0;
    Manager.SetOnChange([&](TObject*) { ++Changes; });
    Other.SetOnChange([&](TObject*) { ++OtherChanges; });

    Manager.SetUserLevel(ulSimpleUser);
    Manager.SetUserName(u"ben");
    Manager.SetUserPassword(u"pw");
    // Three separate writes give three calls, whereas SetUser with all fields changed gives one.
    EXPECT_EQ(Changes, 3);
    EXPECT_EQ(OtherChanges, 0);
    EXPECT_EQ(Other.UserLevel(), ulSimpleUser);
    EXPECT_EQ(Other.UserName(), u"ben");

    // The record read is a copy.
    TUser Copy = Other.User();
    // Changing the copy must not reach the shared user, which a returned reference would allow.
    Copy.Name = u"changed";
    EXPECT_EQ(Manager.UserName(), u"ben");
}

TEST_F(UserUnit, UnitEndForgetsNameAndPassword)
{
    FinalizeUserUnit();
    EXPECT_EQ(CurrentUserName, u"");
    EXPECT_EQ(CurrentUserPassword, u"");
}

} // namespace
