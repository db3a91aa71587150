/*
 * Checks how resource strings travel from a loaded language library through TResourceManager and
 * the language unit to TLanguageManager. The first tests open fixture libraries directly and
 * compare the returned text with the counts those libraries report. The LanguageUnit tests work on
 * two globals, CurrentLanguage and GlobalResourceManager, which every TLanguageManager shares.
 * They therefore have to set the language first, initialize the unit next and finalize it at the
 * end, or one test's library would carry over into the next.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <vector>

#include "services/LanguageManager.h"
#include "services/ResourceManager.h"
#include "util/Unicode.h"

namespace {

const std::filesystem::path FixtureDir(KELBRAXO_LANGUAGE_FIXTURE_DIR);

String FixturePath(const char* Name)
{
    return Utf8ToString((FixtureDir / Name).string());
}

// Builds the same a to z sequence as FillPattern in the fixture library, so the two have to change
// together.
String Pattern(std::size_t Count)
{
    String Text;
    for (std::size_t I = 0; I < Count; ++I)
        Text += static_cast<char16_t>(u'a' + I % 26);
    return Text;
}

TEST(TResourceManager, GetResStrContract)
{
    TResourceManager Manager;
    Manager.OpenResourceDll(FixturePath("lgger.so"));
    ASSERT_TRUE(Manager.HasResStr());

    struct TCase
    {
        int ResID;
        String Expected;
    };
    // Each number selects one way in which the reported count and the written text can disagree.
    // The expected strings show that the count decides the length, limited to the capacity of
    // 4096: number 2003 reports 5000 and still yields 4096 units.
    const TCase Cases[] = {
        {1001, u"de:Button"},
        {999, u""},                     // unknown number
        {2000, u""},                    // 0 although the buffer was written
        {2001, u""},                    // -1
        {2002, Pattern(4096)},          // exactly the capacity
        {2003, Pattern(4096)},          // 5000: never more than the capacity
        {2004, String(u"A\0B", 3)},     // a zero inside the count belongs to the string
        {2005, String(u"ab\0\0\0", 5)}, // more claimed than written: the rest is no stale memory
        {2006, u"4096"},                // the capacity handed over, in code units
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.ResID);
        EXPECT_EQ(Manager.GetResourceStr(Case.ResID), Case.Expected);
    }
}

TEST(TResourceManager, MissingLibraryGivesNothing)
{
    TResourceManager Manager;
    // Asks before any library was opened, which has to give an empty string just as it does after
    // a failed load.
    EXPECT_EQ(Manager.GetResourceStr(1001), u"");
    Manager.OpenResourceDll(u"lgnone.dll");
    EXPECT_FALSE(Manager.HasResStr());
    EXPECT_EQ(Manager.GetResourceStr(1001), u"");
    // The lookup after the failed load leaves "no library loaded".
    EXPECT_EQ(Manager.LibraryManager().LibraryError().Number(), leNotLoaded);
}

// Being loaded and having the export are separate states: the library stays open while HasResStr
// is false, and the error names the missing export rather than a failed load.
TEST(TResourceManager, LibraryWithoutTheExportStaysLoaded)
{
    TResourceManager Manager;
    Manager.OpenResourceDll(FixturePath("lgita.so"));
    EXPECT_TRUE(Manager.LibraryManager().IsLoaded());
    EXPECT_FALSE(Manager.HasResStr());
    EXPECT_EQ(Manager.GetResourceStr(1001), u"");
    EXPECT_EQ(Manager.LibraryManager().LibraryError().Number(), leNoSuchExport);
}

TEST(TResourceManager, CloseUnloads)
{
    TResourceManager Manager;
    Manager.OpenResourceDll(FixturePath("lgger.so"));
    // Proves that the string was reachable before the close; otherwise the empty result at the end
    // would show nothing.
    ASSERT_EQ(Manager.GetResourceStr(10), u"de:Caption");
    Manager.CloseResourceDll();
    EXPECT_FALSE(Manager.LibraryManager().IsLoaded());
    EXPECT_FALSE(Manager.HasResStr());
    EXPECT_EQ(Manager.GetResourceStr(10), u"");
}

TEST(LanguageTable, NamesAndIds)
{
    struct TCase
    {
        TLanguage Language;
        String DllName;
        int LangID;
    };
    const TCase Cases[] = {
        {lgEnglish, u"lgeng.dll", 9},   {lgGerman, u"lgger.dll", 7},   {lgFrench, u"lgfre.dll", 12},
        {lgItalian, u"lgita.dll", 16},  {lgSpanish, u"lgspa.dll", 10}, {lgRussian, u"lgrus.dll", 25},
        {lgJapanese, u"lgjap.dll", 17}, {lgChinese, u"lgchi.dll", 4},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.LangID);
        EXPECT_EQ(LanguageDllName(Case.Language), Case.DllName);
        EXPECT_EQ(LanguageToLangID(Case.Language), Case.LangID);
        EXPECT_EQ(LangIDToLanguage(Case.LangID), Case.Language);
    }
    // The table above has eight languages, and the value 8 stands for none of them. Both
    // conversions are expected to fall back to English.
    const auto Outside = static_cast<TLanguage>(8);
    EXPECT_EQ(LanguageDllName(Outside), u"lgeng.dll");
    EXPECT_EQ(LanguageToLangID(Outside), 9);
    // The whole number has to match. 1024 + 7 carries German's 7 in its low ten bits and must
    // still give English, so no part of the number may be masked off before the comparison.
    for (int Unknown : {0, -7, 1, 8, 0x409, 1024 + 7, INT_MAX, INT_MIN})
        EXPECT_EQ(LangIDToLanguage(Unknown), lgEnglish) << Unknown;
}

// Each test starts the language unit afresh with the language it names.
class LanguageUnit : public ::testing::Test
{
protected:
    // The language has to be set before the unit is initialized, because the initial library
    // follows from it. A second initialization keeps the existing manager, so this also relies on
    // the unit having been finalized before.
    void Start(TLanguage Language)
    {
        CurrentLanguage = Language;
        InitializeLanguageUnit();
    }
    // Puts both globals back, so that a test that switched the language leaves nothing to the next
    // one.
    void TearDown() override
    {
        FinalizeLanguageUnit();
        CurrentLanguage = lgEnglish;
    }
};

TEST_F(LanguageUnit, StartOpensTheInitialLanguage)
{
    Start(lgEnglish);
    ASSERT_NE(GlobalResourceManager, nullptr);
    EXPECT_EQ(GlobalResourceManager->LibraryManager().DllName(), u"lgeng.dll");
    EXPECT_EQ(GetResStringDef(1001, u"designed"), u"en:Button");
    EXPECT_EQ(GetResStringDef(999, u"designed"), u"designed");
    // A count of 0 leads to the default just like an unknown number, even though the library wrote
    // to the buffer.
    EXPECT_EQ(GetResStringDef(2000, u"designed"), u"designed");
    EXPECT_EQ(GetResStringDef(2001, u""), u"");
}

// A library that cannot be loaded still leaves a manager object behind, so callers get their
// default text instead of meeting a null pointer.
TEST_F(LanguageUnit, StartWithoutTheLibraryKeepsDefaults)
{
    Start(lgSpanish);
    ASSERT_NE(GlobalResourceManager, nullptr);
    EXPECT_EQ(GlobalResourceManager->LibraryManager().LibraryError().Number(), leNotLoaded);
    EXPECT_EQ(GetResStringDef(1001, u"designed"), u"designed");
}

TEST_F(LanguageUnit, SameLanguageDoesNothing)
{
    Start(lgEnglish);
    TLanguageManager Manager;
    int Changes = 0;
    Manager.SetOnChange([&](TObject*) { ++Changes; });
    Manager.SetLanguage(lgEnglish);
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(GlobalResourceManager->LibraryManager().DllName(), u"lgeng.dll");
}

// Both managers see the new language and library, but only the one whose SetLanguage was called
// fires its handler.
TEST_F(LanguageUnit, NewLanguageReplacesTheLibraryAndTellsOnce)
{
    Start(lgEnglish);
    TLanguageManager Manager;
    TLanguageManager Other;
    std::vector<TObject*> Senders;
    Manager.SetOnChange([&](TObject* Sender) { Senders.push_back(Sender); });
    Other.SetOnChange([&](TObject* Sender) { Senders.push_back(Sender); });

    Manager.SetLanguage(lgFrench);
    // Comparing the whole list checks the sender and the number of calls at once.
    EXPECT_EQ(Senders, std::vector<TObject*>{&Manager});
    EXPECT_EQ(Other.Language(), lgFrench);
    EXPECT_EQ(CurrentLanguage, lgFrench);
    EXPECT_EQ(GlobalResourceManager->LibraryManager().DllName(), u"lgfre.dll");
    EXPECT_EQ(Manager.GetResString(1001), u"fr:Button");
}

TEST_F(LanguageUnit, MissingLibraryStillTellsAndSameValueDoesNotRetry)
{
    Start(lgEnglish);
    TLanguageManager Manager;
    int Changes = 0;
    Manager.SetOnChange([&](TObject*) { ++Changes; });

    Manager.SetLanguage(lgRussian);
    EXPECT_EQ(Changes, 1);
    EXPECT_FALSE(GlobalResourceManager->LibraryManager().IsLoaded());
    EXPECT_EQ(Manager.GetResString(1001), u"");

    // The comparison is with the language value and not with the outcome of the load, so the count
    // stays at 1 although no library is open. Only a different language leads to a new load.
    Manager.SetLanguage(lgRussian);
    EXPECT_EQ(Changes, 1);

    Manager.SetLanguage(lgGerman);
    EXPECT_EQ(Changes, 2);
    EXPECT_EQ(Manager.GetResString(1001), u"de:Button");
}

TEST_F(LanguageUnit, StartAndEndAreOncePerRun)
{
    Start(lgEnglish);
    TResourceManager* First = GlobalResourceManager;
    InitializeLanguageUnit();
    EXPECT_EQ(GlobalResourceManager, First);
    FinalizeLanguageUnit();
    EXPECT_EQ(GlobalResourceManager, nullptr);
    // A second finalize meets a null manager and has to do nothing; TearDown adds a third. The
    // lookup afterwards must still return the default.
    FinalizeLanguageUnit();
    EXPECT_EQ(GetResStringDef(1001, u"designed"), u"designed");
}

} // namespace
