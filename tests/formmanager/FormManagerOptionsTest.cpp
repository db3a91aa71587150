/*
 * Checks how TFormManager's option calls map typed values to registry values: which overload a
 * literal selects, what gets stored, what is read back, and when a default or an exception comes
 * instead. AppRegistryKey, set before and cleared after each test, names the key that holds the
 * Options subkey, and the fixture's TTempHive supplies the registry files. Several tests use
 * TRegistry directly for one half of a round trip, so that an error made alike in writing and
 * reading still shows.
 */
#include <climits>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <type_traits>

#include "ScopedEnv.h"
#include "formmanager/FormManager.h"

namespace {

const String AppKey = u"Software\\Brelmacore\\Kelbraxo\\1.0";
const String OptionKey = AppKey + u"\\Options";

// Literals pick the overload of their plain type.
static_assert(std::is_same_v<decltype(TFormManager::ReadOption(u"X", u"")), String>);
// A pointer converts to bool by a standard conversion, which ranks above the user-defined one to
// String, so without a closer match a string literal would land in the Boolean overload.
static_assert(std::is_same_v<decltype(TFormManager::ReadOption(u"X", false)), bool>);
static_assert(std::is_same_v<decltype(TFormManager::ReadOption(u"X", 0)), int32_t>);
// 0.5 is a double, and its conversions to bool, int32_t and long double rank equally, so with
// those three numeric overloads alone this call would be ambiguous.
static_assert(std::is_same_v<decltype(TFormManager::ReadOption(u"X", 0.5)), long double>);
static_assert(std::is_same_v<decltype(TFormManager::ReadOptionEx(HKEY_LOCAL_MACHINE, u"X", u"")), String>);

class FormManagerOptions : public testing::Test
{
protected:
    void SetUp() override { AppRegistryKey = AppKey; }
    void TearDown() override { AppRegistryKey.clear(); }

    std::filesystem::path UserHiveFile() const { return Hive.UserConfig() / "kelbraxo" / "registry.reg"; }

    // Stores a value behind the option store's back.
    static void Store(const String& Key, const std::function<void(TRegistry&)>& Write, HKEY Root = HKEY_CURRENT_USER)
    {
        TRegistry Registry(KEY_WRITE);
        Registry.SetRootKey(Root);
        // A failed assertion here leaves only Store, and the calling test runs on. Passing true
        // creates the key, so even a Write that does nothing leaves a bare key behind.
        ASSERT_TRUE(Registry.OpenKey(Key, true));
        Write(Registry);
    }

    TTempHive Hive;
};

TEST_F(FormManagerOptions, EachTypeReadsBackWhatWasWritten)
{
    for (const bool Value : {true, false}) {
        TFormManager::WriteOption(u"Bool", Value);
        // The default is the opposite value, so a read that fell back to it would fail.
        EXPECT_EQ(TFormManager::ReadOption(u"Bool", !Value), Value);
    }
    for (const int32_t Value : {0, 1, -1, INT32_MIN, INT32_MAX}) {
        TFormManager::WriteOption(u"Int", Value);
        EXPECT_EQ(TFormManager::ReadOption(u"Int", 42), Value);
    }
    // Values a double holds exactly come back unchanged.
    for (const long double Value : {0.0L, -2.5L, static_cast<long double>(1e300),
                                    static_cast<long double>(std::numeric_limits<double>::denorm_min())}) {
        // 1e300 and denorm_min start out as doubles and are then widened; 1e300L could carry extra
        // bits that do not survive the trip.
        TFormManager::WriteOption(u"Ext", Value);
        EXPECT_EQ(TFormManager::ReadOption(u"Ext", 7.0L), Value);
    }
    for (const String& Value : {String(u"text"), String(u"Zeile 1\r\nZeile \"2\" C:\\x"), String()}) {
        TFormManager::WriteOption(u"Str", Value);
        EXPECT_EQ(TFormManager::ReadOption(u"Str", u"default"), Value) << "an empty string is not the default";
    }
}

TEST_F(FormManagerOptions, MissingKeyOrValueGivesTheDefaultAndCreatesNothing)
{
    // Run in three states: no key at all, the application key without Options, and Options without
    // the wanted values.
    const auto ReadAll = [] {
        EXPECT_FALSE(TFormManager::ReadOption(u"DeleteAfterEncrypt", false));
        EXPECT_TRUE(TFormManager::ReadOption(u"DeleteAfterEncrypt", true));
        EXPECT_EQ(TFormManager::ReadOption(u"Count", -5), -5);
        EXPECT_EQ(TFormManager::ReadOption(u"Ratio", 0.25L), 0.25L);
        EXPECT_EQ(TFormManager::ReadOption(u"Name", u"dflt"), u"dflt");
        EXPECT_EQ(TFormManager::ReadOptionEx(HKEY_LOCAL_MACHINE, u"Name", u"dflt"), u"dflt");
    };
    ReadAll();
    EXPECT_FALSE(std::filesystem::exists(UserHiveFile()));

    Store(AppKey, [](TRegistry&) {});
    ReadAll();
    TRegistry Registry(KEY_READ);
    EXPECT_FALSE(Registry.KeyExists(OptionKey));

    Store(OptionKey, [](TRegistry& R) { R.WriteInteger(u"Other", 1); });
    ReadAll();
}

TEST_F(FormManagerOptions, FirstWriteCreatesTheApplicationKeyAndItsParents)
{
    TFormManager::WriteOption(u"DeleteAfterEncrypt", true);
    TRegistry Registry(KEY_READ);
    // The braced list needs one element type, so c_str() turns AppKey into the pointer that the
    // literals decay to.
    for (const String Key : {u"Software", u"Software\\Brelmacore", u"Software\\Brelmacore\\Kelbraxo", AppKey.c_str()})
        EXPECT_TRUE(Registry.KeyExists(Key));
    ASSERT_TRUE(Registry.OpenKey(OptionKey, false));
    EXPECT_EQ(Registry.GetDataType(u"DeleteAfterEncrypt"), TRegDataType::rdInteger);
}

TEST_F(FormManagerOptions, BooleanIsStoredAsOneOrZeroAndAnyOtherNumberReadsTrue)
{
    for (const auto& [Value, Stored] : {std::pair{true, 1}, std::pair{false, 0}}) {
        TFormManager::WriteOption(u"Flag", Value);
        TRegistry Registry(KEY_READ);
        ASSERT_TRUE(Registry.OpenKey(OptionKey, false));
        EXPECT_EQ(Registry.ReadInteger(u"Flag"), Stored);
    }
    // 2 and INT32_MIN have a clear lowest bit, -1 and INT32_MIN are negative, so neither testing
    // that bit nor testing for greater than zero would pass.
    for (const int32_t Stored : {2, -1, INT32_MIN}) {
        Store(OptionKey, [&](TRegistry& R) { R.WriteInteger(u"Flag", Stored); });
        EXPECT_TRUE(TFormManager::ReadOption(u"Flag", false)) << Stored;
    }
}

TEST_F(FormManagerOptions, ExtendedIsRoundedToADoubleInEightLittleEndianBytes)
{
    const long double Tenth = 0.1L;
    ASSERT_NE(Tenth, static_cast<long double>(static_cast<double>(Tenth))) << "needs an 80-bit long double";
    TFormManager::WriteOption(u"Ext", Tenth);
    // The expected value is the double nearest to 0.1, widened again; it differs from Tenth
    // because the bits beyond a double's precision are dropped on storing.
    EXPECT_EQ(TFormManager::ReadOption(u"Ext", 0.0L), static_cast<long double>(0.1));

    TRegistry Registry(KEY_READ);
    ASSERT_TRUE(Registry.OpenKey(OptionKey, false));
    // 0.1 as an IEEE double is 0x3FB999999999999A.
    EXPECT_EQ(Registry.ReadBinaryData(u"Ext"), (std::vector<uint8_t>{0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}));
}

TEST_F(FormManagerOptions, ExpandStringIsReadUnexpanded)
{
    Store(OptionKey, [](TRegistry& R) { R.WriteExpandString(u"Folder", u"%HOME%\\Daten"); });
    EXPECT_EQ(TFormManager::ReadOption(u"Folder", u""), u"%HOME%\\Daten");
}

TEST_F(FormManagerOptions, ValueOfAnotherTypeRaises)
{
    const uint8_t FourBytes[4] = {};
    Store(OptionKey, [&](TRegistry& R) {
        R.WriteString(u"Text", u"12");
        R.WriteInteger(u"Number", 12);
        R.WriteBinaryData(u"Short", FourBytes, sizeof FourBytes);
    });
    // Each read passes a default, yet a value that exists with the wrong type must raise and not
    // count as missing. The text "12" is not parsed, and four binary bytes are not taken for an
    // integer despite having its size.
    const struct
    {
        const char* Label;
        std::function<void()> Read;
    } Cases[] = {
        {"string as integer", [] { TFormManager::ReadOption(u"Text", 0); }},
        {"string as Boolean", [] { TFormManager::ReadOption(u"Text", false); }},
        {"string as Extended", [] { TFormManager::ReadOption(u"Text", 0.0L); }},
        {"integer as string", [] { TFormManager::ReadOption(u"Number", u""); }},
        {"integer as Extended", [] { TFormManager::ReadOption(u"Number", 0.0L); }},
        {"four bytes as Extended", [] { TFormManager::ReadOption(u"Short", 0.0L); }},
        {"four bytes as integer", [] { TFormManager::ReadOption(u"Short", 0); }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Label);
        EXPECT_THROW(Case.Read(), ERegistryException);
    }
}

TEST_F(FormManagerOptions, WriteReplacesAValueOfAnotherType)
{
    Store(OptionKey, [](TRegistry& R) { R.WriteString(u"Value", u"old"); });
    TFormManager::WriteOption(u"Value", 3);
    EXPECT_EQ(TFormManager::ReadOption(u"Value", 0), 3);
}

TEST_F(FormManagerOptions, EmptyApplicationKeyUsesOptionsDirectlyUnderTheRoot)
{
    AppRegistryKey.clear();
    TFormManager::WriteOption(u"DeleteAfterEncrypt", true);
    TRegistry Registry(KEY_READ);
    ASSERT_TRUE(Registry.OpenKey(u"Options", false));
    EXPECT_EQ(Registry.ReadInteger(u"DeleteAfterEncrypt"), 1);
    // Options is open here, so the leading backslash is needed to look from the root and not below
    // Options.
    EXPECT_FALSE(Registry.KeyExists(u"\\Software"));
    EXPECT_TRUE(TFormManager::ReadOption(u"DeleteAfterEncrypt", false));
}

TEST_F(FormManagerOptions, ExFormsUseTheGivenRoot)
{
    TFormManager::WriteOptionEx(HKEY_LOCAL_MACHINE, u"Shared", u"machine");
    EXPECT_EQ(TFormManager::ReadOptionEx(HKEY_LOCAL_MACHINE, u"Shared", u""), u"machine");
    EXPECT_EQ(TFormManager::ReadOption(u"Shared", u"none"), u"none");
    EXPECT_TRUE(std::filesystem::exists(Hive.MachineConfig() / "kelbraxo" / "registry.reg"));
}

TEST_F(FormManagerOptions, WriteToARootThatCannotBeWrittenDoesNothing)
{
    TTempDir Elsewhere;
    const auto Blocker = Elsewhere.WriteFile("file", "x");
    // A regular file stands where a directory is needed, so no machine key can be created below
    // this path, whatever rights the test runs with.
    TScopedEnv Machine("XDG_CONFIG_DIRS", (Blocker / "xdg").string());
    EXPECT_NO_THROW(TFormManager::WriteOptionEx(HKEY_LOCAL_MACHINE, u"Shared", 5));
    EXPECT_EQ(TFormManager::ReadOptionEx(HKEY_LOCAL_MACHINE, u"Shared", -1), -1);
}

} // namespace
