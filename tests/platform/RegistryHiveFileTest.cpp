/*
 * Checks how the registry keeps its hive as .reg text: what it reads, what it writes, and what
 * becomes of a file it cannot accept. The tests mostly place a file in a temporary hive, go
 * through TRegistry and compare values or raw bytes; a few work on THive and its text functions
 * directly. A damaged file stays where it is while it is only read, and the next write moves it
 * aside and starts afresh. Writing accessors live in a block of their own, so that they are gone
 * before the result is examined.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ScopedEnv.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryText.h"

namespace fs = std::filesystem;

namespace {

const String AppKey = u"Software\\Brelmacore\\Kelbraxo\\1.0";

// Compares only the start of the name, so whatever follows "damaged-" does not matter. The hive's
// folder must exist, as the iterator throws otherwise.
std::vector<fs::path> DamagedCopies(const TTempHive& Hive)
{
    std::vector<fs::path> Found;
    for (const auto& Entry : fs::directory_iterator(Hive.UserHiveFile().parent_path()))
        if (Entry.path().filename().string().starts_with("registry.reg.damaged-"))
            Found.push_back(Entry.path());
    return Found;
}

TEST(RegistryHiveFile, ReadsAFileAsRegeditWritesIt)
{
    TTempHive Hive;
    // One sample for many forms: a byte order mark, CRLF line ends, a comment, the default value
    // "@", escaped backslashes and quotes, and a hex list that a trailing backslash continues on
    // the next line.
    Hive.WriteUserHive("\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
                       "\r\n"
                       "; written by hand\r\n"
                       "[HKEY_CURRENT_USER\\Software\\Brelmacore\\Kelbraxo\\1.0]\r\n"
                       "@=\"default\"\r\n"
                       "\"Language\"=dword:0000000A\r\n"
                       "\"Path\"=\"C:\\\\Daten\\\\\\\"x\\\"\"\r\n"
                       "\"Expand\"=hex(2):25,00,41,00,25,00,00,00\r\n"
                       "\"Blob\"=hex:01,02,03,\\\r\n"
                       "  04,05\r\n"
                       "\r\n"
                       "[HKEY_CURRENT_USER\\Software\\Brelmacore\\Kelbraxo\\1.0\\Options]\r\n"
                       "\"DeleteAfterEncrypt\"=dword:00000001\r\n");
    TRegistry Registry(KEY_READ);
    ASSERT_TRUE(Registry.OpenKey(AppKey, false));
    EXPECT_EQ(Registry.ReadString(u""), u"default");
    // The digits of a dword are hexadecimal, so 0000000A is 10.
    EXPECT_EQ(Registry.ReadInteger(u"Language"), 10);
    EXPECT_EQ(Registry.ReadString(u"Path"), u"C:\\Daten\\\"x\"");
    // hex(2) holds UTF-16LE: 25,00 is '%', 41,00 is 'A', 25,00 is '%', and the closing 00,00 is
    // not part of the string.
    EXPECT_EQ(Registry.ReadString(u"Expand"), u"%A%");
    EXPECT_EQ(Registry.ReadBinaryData(u"Blob"), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    // Without a leading backslash the name is relative to the key already open, so this reaches
    // the second section.
    ASSERT_TRUE(Registry.OpenKey(u"Options", false));
    EXPECT_EQ(Registry.ReadInteger(u"DeleteAfterEncrypt"), 1);
}

// Keys above one with values are not written as sections of their own: importing the section
// creates them.
TEST(RegistryHiveFile, WritesReadableRegText)
{
    TTempHive Hive;
    {
        TRegistry Registry(KEY_WRITE);
        ASSERT_TRUE(Registry.OpenKey(AppKey + u"\\Options", true));
        Registry.WriteInteger(u"DeleteAfterEncrypt", 1);
        Registry.WriteString(u"Name", u"a \"b\" \\ c");
        // A line break cannot stand inside a quoted string, so this value is saved as hex(1), in
        // UTF-16LE with its closing null: 0a,00 is the break.
        Registry.WriteString(u"Two lines", u"a\nb");
        const uint8_t Bytes[] = {0xDE, 0xAD};
        Registry.WriteBinaryData(u"Blob", Bytes, sizeof Bytes);
        Registry.WriteExpandString(u"Expand", u"%A%");
        // The empty name is the key's default value, written as "@". The number -2 is saved as its
        // 32-bit two's complement, fffffffe.
        Registry.WriteInteger(u"", -2);
    }
    // The values stand in the order in which they were written, not sorted by name.
    EXPECT_EQ(ReadFileBytes(Hive.UserHiveFile()), "Windows Registry Editor Version 5.00\n"
                                                  "\n"
                                                  "[HKEY_CURRENT_USER\\Software\\Brelmacore\\Kelbraxo\\1.0\\Options]\n"
                                                  "\"DeleteAfterEncrypt\"=dword:00000001\n"
                                                  "\"Name\"=\"a \\\"b\\\" \\\\ c\"\n"
                                                  "\"Two lines\"=hex(1):61,00,0a,00,62,00,00,00\n"
                                                  "\"Blob\"=hex:de,ad\n"
                                                  "\"Expand\"=hex(2):25,00,41,00,25,00,00,00\n"
                                                  "@=dword:fffffffe\n");
    struct stat Info
    {
    };
    ASSERT_EQ(::stat(Hive.UserHiveFile().c_str(), &Info), 0);
    // Only the owner may read or write the saved hive.
    EXPECT_EQ(Info.st_mode & 0777, 0600u);
}

TEST(RegistryHiveFile, DamagedHiveReadsEmptyAndIsMovedAsideOnTheNextWrite)
{
    // Each text fails for a reason of its own. For example, 123456789 has nine digits where a
    // dword takes eight, and \xC3 announces a second byte that \x28 cannot be.
    const struct
    {
        const char* Label;
        // A std::string with its length, because the first text begins with a zero byte, where a C
        // string would end.
        std::string Text;
    } Cases[] = {
        {"binary garbage", std::string("\x00\x01\xFE\xFF garbage \x80\x81", 16)},
        {"truncated value", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software]\n\"A\"=dwo"},
        {"bad number", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software]\n\"A\"=dword:zz\n"},
        {"number too long",
         "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software]\n\"A\"=dword:123456789\n"},
        {"bad hex byte", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software]\n\"A\"=hex:1,2g\n"},
        {"unclosed quote", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software]\n\"A=\"x\n"},
        {"value before any key", "Windows Registry Editor Version 5.00\n\"A\"=dword:00000001\n"},
        {"other root", "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\Software]\n"},
        {"no header", "[HKEY_CURRENT_USER\\Software]\n\"A\"=dword:00000001\n"},
        {"invalid UTF-8", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software\\\xC3\x28]\n"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Label);
        TTempHive Hive;
        Hive.WriteUserHive(Case.Text);
        {
            TRegistry Registry(KEY_READ);
            // Several texts name this key correctly before the bad line, yet it is not found: a
            // damaged file is refused as a whole, not read up to the error.
            EXPECT_FALSE(Registry.OpenKey(u"Software", false));
        }
        EXPECT_EQ(ReadFileBytes(Hive.UserHiveFile()), Case.Text) << "a read leaves the file alone";
        {
            TRegistry Registry(KEY_WRITE);
            ASSERT_TRUE(Registry.OpenKey(AppKey, true));
            Registry.WriteInteger(u"After", 1);
        }
        const auto Copies = DamagedCopies(Hive);
        ASSERT_EQ(Copies.size(), 1u);
        // The copy keeps the damaged text byte for byte, so its owner can still recover settings
        // from it.
        EXPECT_EQ(ReadFileBytes(Copies.front()), Case.Text);
        TRegistry Registry(KEY_READ);
        ASSERT_TRUE(Registry.OpenKey(AppKey, false));
        EXPECT_EQ(Registry.ReadInteger(u"After"), 1);
    }
}

// A FIFO or folder in the hive's place would block start-up or fail every write: it is damaged, read
// as empty without waiting, and moved aside by the next write.
TEST(RegistryHiveFile, AHiveThatIsNoRegularFileIsDamaged)
{
    for (const bool Fifo : {true, false}) {
        SCOPED_TRACE(Fifo ? "FIFO" : "folder");
        TTempHive Hive;
        // The FIFO or folder is put in place by hand, so the folder around it has to be made
        // first.
        fs::create_directories(Hive.UserHiveFile().parent_path());
        if (Fifo)
            ASSERT_EQ(::mkfifo(Hive.UserHiveFile().c_str(), 0600), 0);
        else
            fs::create_directory(Hive.UserHiveFile());
        {
            // A plain blocking open of a FIFO without a writer would hang the test here.
            TRegistry Registry(KEY_READ);
            EXPECT_FALSE(Registry.OpenKey(AppKey, false));
        }
        {
            TRegistry Registry(KEY_WRITE);
            ASSERT_TRUE(Registry.OpenKey(AppKey, true));
            Registry.WriteInteger(u"After", 1);
        }
        EXPECT_EQ(DamagedCopies(Hive).size(), 1u);
        TRegistry Registry(KEY_READ);
        ASSERT_TRUE(Registry.OpenKey(AppKey, false));
        EXPECT_EQ(Registry.ReadInteger(u"After"), 1);
    }
}

// Builds a hive with one key, Levels names deep below the root, each name a single letter repeated
// NameLength times. Two levels of length 3 give HKEY_CURRENT_USER\aaa\bbb. The root does not count
// as a level.
std::string DeepKeyHive(size_t Levels, size_t NameLength)
{
    std::string Path = "HKEY_CURRENT_USER";
    for (size_t Level = 0; Level < Levels; ++Level)
        Path += "\\" + std::string(NameLength, static_cast<char>('a' + Level % 26));
    return "Windows Registry Editor Version 5.00\n\n[" + Path + "]\n\"Deep\"=dword:00000007\n";
}

// Key names of up to 255 characters and paths of up to 512 levels, as the modelled system allows;
// beyond them the hive is damaged and moved aside, never lost. A deep key is saved as one section.
TEST(RegistryHiveFile, KeysWithinTheSystemsLimitsOnly)
{
    const struct
    {
        const char* Label;
        size_t Levels;
        size_t NameLength;
        bool Valid;
    } Cases[] = {
        {"512 levels", 512, 1, true},
        {"513 levels", 513, 1, false},
        {"names of 255 characters", 3, 255, true},
        {"a name of 256 characters", 3, 256, false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Label);
        TTempHive Hive;
        const std::string Text = DeepKeyHive(Case.Levels, Case.NameLength);
        Hive.WriteUserHive(Text);
        {
            // Write access is needed, since reading alone would neither save the hive nor move it
            // aside.
            TRegistry Registry(KEY_WRITE);
            ASSERT_TRUE(Registry.OpenKey(AppKey, true));
            Registry.WriteInteger(u"After", 1);
        }
        const std::string Saved = ReadFileBytes(Hive.UserHiveFile());
        if (Case.Valid) {
            EXPECT_TRUE(DamagedCopies(Hive).empty());
            // Everything from the first '[' on, that is the section line and its value, must come
            // back unchanged.
            EXPECT_NE(Saved.find(Text.substr(Text.find('['))), std::string::npos);
            // No key name contains a bracket, so counting '[' counts the sections; one for each
            // level would give far more than 2.
            EXPECT_EQ(std::count(Saved.begin(), Saved.end(), '['), 2) << "the deep key and the application key";
        } else {
            ASSERT_EQ(DamagedCopies(Hive).size(), 1u);
            EXPECT_EQ(ReadFileBytes(DamagedCopies(Hive).front()), Text);
        }
    }
    // The limit also holds when a key is created directly, not only when a file is parsed: 256
    // characters give a null pointer.
    THive Direct;
    EXPECT_EQ(Direct.CreateKey(String(256, u'x')), nullptr);
}

// A wide key: many values in one key keep their order and are found by name in any case.
TEST(RegistryHiveFile, AWideKeyRoundTrips)
{
    THive Source;
    TRegKey* Key = Source.CreateKey(AppKey);
    ASSERT_NE(Key, nullptr);
    for (uint8_t V = 0; V < 200; ++V) {
        const std::string Name = "Value" + std::to_string(V);
        THive::SetValue(*Key, String(Name.begin(), Name.end()), REG_BINARY, {V});
    }
    // Replaces the data of Value7 instead of adding an entry, so the count below stays at 200.
    THive::SetValue(*Key, u"VALUE7", REG_BINARY, {0xFF}); // the same value, another case
    // Writer and parser are given the same root name, as a section under another root counts as
    // damage.
    const auto Parsed = ParseHive(SerializeHive(Source, "HKEY_CURRENT_USER"), "HKEY_CURRENT_USER");
    ASSERT_TRUE(Parsed);
    const TRegKey* Read = Parsed->FindKey(u"software\\BRELMACORE\\Kelbraxo\\1.0");
    ASSERT_NE(Read, nullptr);
    ASSERT_EQ(Read->Values.size(), 200u);
    // The last value added is still the last, at index 199.
    EXPECT_EQ(Read->Values[199].Name, u"Value199");
    EXPECT_EQ(THive::FindValue(*Read, u"value7")->Data, std::vector<uint8_t>{0xFF});
    // The path comes back in the case used at creation, although the key was looked up in another.
    EXPECT_EQ(Parsed->KeyPath(*Read), AppKey);
}

TEST(RegistryHiveFile, EmptyFileIsAnEmptyHive)
{
    TTempHive Hive;
    // No text at all is accepted without the header, unlike the "no header" case above, which has
    // content.
    Hive.WriteUserHive("");
    {
        // Opened for writing, because that is when a damaged file would be moved aside.
        TRegistry Registry(KEY_WRITE);
        ASSERT_TRUE(Registry.OpenKey(AppKey, true));
    }
    EXPECT_TRUE(DamagedCopies(Hive).empty());
}

} // namespace
