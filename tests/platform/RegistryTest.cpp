#include <climits>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

#include "ScopedEnv.h"
#include "platform/registry/Registry.h"

namespace {

// Relative to the root key, so it names no root. It has four parts, which means that creating it
// on an empty hive also creates three parents.
const String AppKey = u"Software\\Brelmacore\\Kelbraxo\\1.0";

// Writes through one accessor and checks through a fresh one, so the value really went through the file.
void WriteValue(const std::function<void(TRegistry&)>& Write, const String& Key = AppKey)
{
    TRegistry Registry(KEY_WRITE);
    // ASSERT_TRUE leaves only this helper, not the calling test: when the key cannot be opened,
    // Write is skipped and the test goes on to fail at its own reads.
    ASSERT_TRUE(Registry.OpenKey(Key, true));
    Write(Registry);
}

TEST(Registry, EachValueTypeReadsBackThroughTheFile)
{
    TTempHive Hive;
    const std::vector<uint8_t> Binary = {0x00, 0xFF, 0x10, 0x80, 0x7F};
    // 300 bytes, so the length does not fit in one byte. The pattern wraps at 256 (index 37 gives
    // 259, stored as 3), and as 7 is odd, each byte value occurs within the first 256 entries.
    std::vector<uint8_t> LongBinary(300);
    for (size_t I = 0; I < LongBinary.size(); ++I)
        LongBinary[I] = static_cast<uint8_t>(I * 7);
    WriteValue([&](TRegistry& R) {
        R.WriteInteger(u"Zero", 0);
        // The file holds integers as eight hex digits without a sign, so the negative ones have to
        // survive the round trip: -1 is ffffffff and INT32_MIN is 80000000.
        R.WriteInteger(u"Min", INT32_MIN);
        R.WriteInteger(u"Max", INT32_MAX);
        R.WriteInteger(u"MinusOne", -1);
        R.WriteString(u"Text", u"Hello");
        R.WriteString(u"Empty", u"");
        R.WriteExpandString(u"Expand", u"%HOME%\\notes");
        R.WriteBinaryData(u"Bin", Binary.data(), Binary.size());
        R.WriteBinaryData(u"LongBin", LongBinary.data(), LongBinary.size());
        // A length of zero goes with a null pointer. The value is still written and has to read
        // back as empty instead of raising as a missing one does.
        R.WriteBinaryData(u"NoBytes", nullptr, 0);
    });

    TRegistry Registry(KEY_READ);
    ASSERT_TRUE(Registry.OpenKey(AppKey, false));
    EXPECT_EQ(Registry.ReadInteger(u"Zero"), 0);
    EXPECT_EQ(Registry.ReadInteger(u"Min"), INT32_MIN);
    EXPECT_EQ(Registry.ReadInteger(u"Max"), INT32_MAX);
    EXPECT_EQ(Registry.ReadInteger(u"MinusOne"), -1);
    EXPECT_EQ(Registry.ReadString(u"Text"), u"Hello");
    EXPECT_EQ(Registry.ReadString(u"Empty"), u"");
    // ReadString takes both text types and returns an expandable string as it was stored, with
    // %HOME% left in place.
    EXPECT_EQ(Registry.ReadString(u"Expand"), u"%HOME%\\notes");
    EXPECT_EQ(Registry.ReadBinaryData(u"Bin"), Binary);
    EXPECT_EQ(Registry.ReadBinaryData(u"LongBin"), LongBinary);
    EXPECT_TRUE(Registry.ReadBinaryData(u"NoBytes").empty());

    // Asking for the type of a missing value is no error: it yields rdUnknown, whereas reading
    // such a value raises.
    const std::pair<const char16_t*, TRegDataType> Types[] = {
        {u"Zero", TRegDataType::rdInteger},        {u"Text", TRegDataType::rdString},
        {u"Expand", TRegDataType::rdExpandString}, {u"Bin", TRegDataType::rdBinary},
        {u"Missing", TRegDataType::rdUnknown},
    };
    for (const auto& [Name, Type] : Types) {
        SCOPED_TRACE(std::string(Name, Name + std::char_traits<char16_t>::length(Name)));
        EXPECT_EQ(Registry.GetDataType(Name), Type);
    }
}

TEST(Registry, ReadingAnotherTypeRaises)
{
    TTempHive Hive;
    // These four bytes are what a little-endian 32-bit 1 looks like, and the text below is "1".
    // Both could pass for the integer, so the stored type has to decide, not the content.
    const uint8_t Bytes[4] = {1, 0, 0, 0};
    WriteValue([&](TRegistry& R) {
        R.WriteInteger(u"Number", 1);
        R.WriteString(u"Text", u"1");
        R.WriteBinaryData(u"Bin", Bytes, sizeof Bytes);
    });
    TRegistry Registry(KEY_READ);
    ASSERT_TRUE(Registry.OpenKey(AppKey, false));
    const struct
    {
        const char* Label;
        // Wrapped in a function so that the read runs inside EXPECT_THROW and not while the table
        // is being built.
        std::function<void()> Read;
    } Cases[] = {
        {"string as integer", [&] { (void)Registry.ReadInteger(u"Text"); }},
        {"binary as integer", [&] { (void)Registry.ReadInteger(u"Bin"); }},
        {"integer as string", [&] { (void)Registry.ReadString(u"Number"); }},
        {"binary as string", [&] { (void)Registry.ReadString(u"Bin"); }},
        {"integer as binary", [&] { (void)Registry.ReadBinaryData(u"Number"); }},
        {"missing as integer", [&] { (void)Registry.ReadInteger(u"Nothing"); }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Label);
        EXPECT_THROW(Case.Read(), ERegistryException);
    }
}

TEST(Registry, OpeningWithoutCreateCreatesNothing)
{
    TTempHive Hive;
    TRegistry Registry(KEY_READ);
    EXPECT_FALSE(Registry.OpenKey(AppKey, false));
    EXPECT_FALSE(Registry.KeyExists(AppKey));
    // Checks the folder and not just the hive file, after both lookups: neither a failed open nor
    // KeyExists may leave anything on disk.
    EXPECT_FALSE(std::filesystem::exists(Hive.UserConfig() / "kelbraxo"));
}

TEST(Registry, CreatingAKeyCreatesItsParentsAndKeepsTheirCase)
{
    TTempHive Hive;
    {
        TRegistry Registry(KEY_WRITE);
        // No value is written here, so a key that was only created must be stored too. The block
        // ends the accessor before the reader looks.
        ASSERT_TRUE(Registry.OpenKey(AppKey + u"\\Options", true));
    }
    TRegistry Registry(KEY_READ);
    // Parents, other spellings and a leading backslash must all lead to the created keys.
    for (const String Key :
         {u"Software", u"SOFTWARE\\brelmacore", u"software\\BRELMACORE\\kelbraxo\\1.0\\options", u"\\Software"}) {
        SCOPED_TRACE(std::string(Key.begin(), Key.end()));
        EXPECT_TRUE(Registry.KeyExists(Key));
    }
    ASSERT_TRUE(Registry.OpenKey(u"SOFTWARE\\BRELMACORE\\KELBRAXO\\1.0\\OPTIONS", false));
    // The path comes back as it was spelled at creation, not as it was spelled in the call that
    // opened it.
    EXPECT_EQ(Registry.CurrentPath(), AppKey + u"\\Options");
}

TEST(Registry, ValueNamesIgnoreCase)
{
    TTempHive Hive;
    WriteValue([](TRegistry& R) { R.WriteInteger(u"DeleteAfterEncrypt", 1); });
    // Replaces the value stored above instead of adding a second one; the name keeps its first
    // spelling while the data becomes 0, which the raw file text confirms below.
    WriteValue([](TRegistry& R) { R.WriteInteger(u"DELETEAFTERENCRYPT", 0); });
    TRegistry Registry(KEY_READ);
    ASSERT_TRUE(Registry.OpenKey(AppKey, false));
    EXPECT_EQ(Registry.ReadInteger(u"deleteafterencrypt"), 0);
    EXPECT_NE(ReadFileBytes(Hive.UserHiveFile()).find("\"DeleteAfterEncrypt\"=dword:00000000"), std::string::npos);
}

// Case is ignored as Unicode folds it, in every script, and letters that only look alike stay apart.
TEST(Registry, NamesOfAnyScriptIgnoreCaseAsUnicodeFoldsIt)
{
    TTempHive Hive;
    WriteValue([](TRegistry& R) {
        R.WriteInteger(u"\u0490\u0440\u0443\u043F\u0430", 1); // Ґрупа
        R.WriteInteger(u"\u038Fra", 2);
        R.WriteInteger(u"\u0178", 3);
        R.WriteInteger(u"\u0179", 4);
    });
    TRegistry Registry(KEY_READ);
    ASSERT_TRUE(Registry.OpenKey(AppKey, false));
    EXPECT_EQ(Registry.ReadInteger(u"\u0491\u0420\u0423\u041F\u0410"), 1);
    EXPECT_EQ(Registry.ReadInteger(u"\u03CERA"), 2);
    EXPECT_EQ(Registry.ReadInteger(u"\u00FF"), 3);
    EXPECT_EQ(Registry.ReadInteger(u"\u017A"), 4);
}

TEST(Registry, AnyCharactersInNamesAndTextReadBackExactly)
{
    TTempHive Hive;
    // Each sample serves as value name and as text. The explicit counts keep the NUL characters:
    // "nul", NUL and "inside" make 3 + 1 + 6 = 10. The lone surrogates have no valid UTF-8 form,
    // and the samples that look like hive syntax or escapes must come back undecoded.
    const String Samples[] = {
        u"plain",
        u"quote \" and backslash \\ and \\\\ double",
        u"line\nbreak\r\nand\ttab",
        String(u"nul\0inside", 10),
        String(u"ends with nul\0", 14),
        u"Umlaute äöüß, Ελληνικά, 漢字, emoji \U0001F510",
        String(1, static_cast<char16_t>(0xD800)) + u" lone high, lone low " + String(1, static_cast<char16_t>(0xDC00)),
        u"=[brackets]=@\"",
        u"\\u0041 looks like an escape",
        u"=hex:01,\\",
        String(100000, u'x'),
    };
    for (size_t I = 0; I < std::size(Samples); ++I)
        WriteValue([&](TRegistry& R) {
            R.WriteString(Samples[I], Samples[I]);
            // The prefix makes a second name, so this does not overwrite the plain string written
            // just before.
            R.WriteExpandString(u"expand " + Samples[I], Samples[I]);
        });
    TRegistry Registry(KEY_READ);
    ASSERT_TRUE(Registry.OpenKey(AppKey, false));
    for (size_t I = 0; I < std::size(Samples); ++I) {
        // The index is traced instead of the sample, which may hold control characters or be
        // 100000 characters long.
        SCOPED_TRACE(I);
        ASSERT_TRUE(Registry.ValueExists(Samples[I]));
        EXPECT_EQ(Registry.ReadString(Samples[I]), Samples[I]);
        EXPECT_EQ(Registry.ReadString(u"expand " + Samples[I]), Samples[I]);
        EXPECT_EQ(Registry.GetDataType(u"expand " + Samples[I]), TRegDataType::rdExpandString);
    }
}

TEST(Registry, KeyNamesWithUnusualCharactersReadBack)
{
    TTempHive Hive;
    // Brackets enclose a key's header line in the file, so a name that contains them must not end
    // the header early.
    const String Keys[] = {u"Software\\Ünïcödé 漢字", u"Software\\[brackets]", u"Software\\\"quoted\" = x"};
    for (const auto& Key : Keys)
        WriteValue([](TRegistry& R) { R.WriteInteger(u"Here", 7); }, Key);
    for (const auto& Key : Keys) {
        // Narrowing cuts each character to one byte, which garbles the non-ASCII names; that
        // matters little in a trace label.
        SCOPED_TRACE(std::string(Key.begin(), Key.end()));
        TRegistry Registry(KEY_READ);
        ASSERT_TRUE(Registry.OpenKey(Key, false));
        EXPECT_EQ(Registry.ReadInteger(u"Here"), 7);
    }
    // A line break cannot stand in a key name of the file: such a key is refused, not mangled.
    TRegistry Writer(KEY_WRITE);
    EXPECT_FALSE(Writer.OpenKey(u"Software\\two\nlines", true));
}

TEST(Registry, RootsAreSeparateFiles)
{
    TTempHive Hive;
    {
        TRegistry Registry(KEY_WRITE);
        Registry.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(Registry.OpenKey(AppKey, true));
        Registry.WriteInteger(u"Machine", 1);
    }
    TRegistry Registry(KEY_READ);
    // An accessor starts at the current user's root, where this key was never created. The same
    // accessor can then be switched to the other root.
    EXPECT_FALSE(Registry.OpenKey(AppKey, false));
    Registry.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(Registry.OpenKey(AppKey, false));
    EXPECT_EQ(Registry.ReadInteger(u"Machine"), 1);
    EXPECT_NE(ReadFileBytes(Hive.MachineConfig() / "kelbraxo" / "registry.reg")
                  .find("[HKEY_LOCAL_MACHINE\\Software\\Brelmacore\\Kelbraxo\\1.0]"),
              std::string::npos);
}

TEST(Registry, RootThatCannotBeWrittenFailsQuietly)
{
    TTempHive Hive;
    TTempDir Elsewhere;
    // A folder below a plain file cannot be made, whoever runs the test.
    const auto Blocker = Elsewhere.WriteFile("not-a-folder", "x");
    // The folder that cannot be made stands first in the colon-separated list, ahead of the usual
    // one.
    TScopedEnv Machine("XDG_CONFIG_DIRS", (Blocker / "xdg").string() + ":/etc/xdg");
    TRegistry Registry(KEY_READ | KEY_WRITE);
    Registry.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(Registry.OpenKey(AppKey, true));
    // The refused creation must not linger in memory, or the key would now seem to exist.
    EXPECT_FALSE(Registry.OpenKey(AppKey, false));
}

TEST(Registry, CloseKeyReportsWritesThatDidNotReachTheHive)
{
    TTempHive Hive;
    TRegistry Registry(KEY_READ | KEY_WRITE);
    ASSERT_TRUE(Registry.OpenKey(AppKey, true));
    Registry.WriteInteger(u"A", 1);
    EXPECT_TRUE(Registry.CloseKey());

    ASSERT_TRUE(Registry.OpenKey(AppKey, false));
    // Written before the lock is blocked and without an error: the accessor holds the value back,
    // so the failure can only show when the key is closed.
    Registry.WriteInteger(u"A", 2);
    // A folder in the lock file's place cannot be opened for writing, not even by root.
    const std::filesystem::path Lock = Hive.UserHiveFile().string() + ".lock";
    // The first save left a lock file here, and a folder cannot be created while it exists.
    std::filesystem::remove(Lock);
    std::filesystem::create_directory(Lock);
    EXPECT_FALSE(Registry.CloseKey());
    EXPECT_TRUE(Registry.CloseKey()) << "the failed writes are not pending any more";

    std::filesystem::remove(Lock);
    TRegistry Reader(KEY_READ);
    ASSERT_TRUE(Reader.OpenKey(AppKey, false));
    // Still the first value. Registry is alive and the lock's place is free again, so this also
    // shows that the dropped write was not retried.
    EXPECT_EQ(Reader.ReadInteger(u"A"), 1);
}

TEST(Registry, WriteRequiresWriteAccess)
{
    TTempHive Hive;
    WriteValue([](TRegistry& R) { R.WriteInteger(u"A", 1); });
    TRegistry Registry(KEY_READ);
    ASSERT_TRUE(Registry.OpenKey(AppKey, false));
    // The refusal comes at the write itself; opening the key with read access alone succeeds.
    EXPECT_THROW(Registry.WriteInteger(u"A", 2), ERegistryException);
}

TEST(Registry, TwoAccessorsOpenAtOnceKeepBothWrites)
{
    TTempHive Hive;
    TRegistry First(KEY_WRITE);
    TRegistry Second(KEY_WRITE);
    ASSERT_TRUE(First.OpenKey(AppKey, true));
    ASSERT_TRUE(Second.OpenKey(AppKey + u"\\Options", true));
    // Both accessors opened their keys before either one saved. If Second stored the hive as it
    // stood when it was opened, its close would wipe out the WinFlags that First had just saved.
    First.WriteInteger(u"WinFlags", 0);
    Second.WriteInteger(u"DeleteAfterEncrypt", 1);
    First.CloseKey();
    Second.CloseKey();

    TRegistry Registry(KEY_READ);
    ASSERT_TRUE(Registry.OpenKey(AppKey, false));
    EXPECT_EQ(Registry.ReadInteger(u"WinFlags"), 0);
    ASSERT_TRUE(Registry.OpenKey(u"Options", false)); // relative to the open key
    EXPECT_EQ(Registry.ReadInteger(u"DeleteAfterEncrypt"), 1);
}

} // namespace
