/*
 * Checks that a TProgramUnits object brings up the global managers for its scope, and that its end
 * clears them together with the registry key and the current user's name and password.
 * CurrentLanguage is set before the object is made, since the language library is chosen at the
 * start.
 */
#include <gtest/gtest.h>

#include "formmanager/FormManager.h"
#include "formmanager/FormManagerUnit.h"
#include "formmanager/ProgramUnits.h"
#include "services/ResourceManager.h"

namespace {

TEST(TProgramUnits, StartInOrderEndInReverse)
{
    CurrentLanguage = lgEnglish;
    ASSERT_EQ(GlobalResourceManager, nullptr);
    {
        TProgramUnits Units;
        ASSERT_NE(GlobalResourceManager, nullptr);
        EXPECT_EQ(GlobalResourceManager->LibraryManager().DllName(), u"lgeng.dll");
        EXPECT_TRUE(GlobalResourceManager->HasResStr());
        ASSERT_NE(GlobalLanguageManager, nullptr);
        ASSERT_NE(GlobalUserManager, nullptr);
        EXPECT_EQ(GlobalUserManager->UserLevel(), ulAdmin);
        TLanguageManager* LanguageManager = GlobalLanguageManager;

        // A second holder leaves the running units alone, also when it goes.
        {
            TProgramUnits Nested;
            EXPECT_EQ(GlobalLanguageManager, LanguageManager);
        }
        EXPECT_EQ(GlobalLanguageManager, LanguageManager);
        EXPECT_NE(GlobalResourceManager, nullptr);

        // Gives the globals contents, so that the checks for empty values after the scope prove a
        // reset.
        AppRegistryKey = u"Software\\Brelmacore\\Kelbraxo\\1.0";
        GlobalUserManager->SetUser(MakeUser(u"anna", ulSimpleUser, u"secret"));
    }
    EXPECT_EQ(GlobalResourceManager, nullptr);
    EXPECT_EQ(GlobalLanguageManager, nullptr);
    EXPECT_EQ(GlobalUserManager, nullptr);
    EXPECT_EQ(AppRegistryKey, u"");
    EXPECT_EQ(CurrentUserName, u"");
    EXPECT_EQ(CurrentUserPassword, u"");
    // Put back by hand, because the global outlives this test and others expect the admin level at
    // start.
    CurrentUserLevel = ulAdmin;
}

TEST(TProgramUnits, StartWithoutTheLanguageLibraryIsQuiet)
{
    // No library loads for this language here, so lookups must fall back to the caller's default
    // text.
    CurrentLanguage = lgJapanese;
    {
        TProgramUnits Units;
        EXPECT_FALSE(GlobalResourceManager->HasResStr());
        EXPECT_EQ(GetResStringDef(1001, u"designed"), u"designed");
    }
    CurrentLanguage = lgEnglish;
}

} // namespace
