/*
 * Checks that the data folder is derived from a machine-wide registry value, with the program's
 * own folder as the fallback, and that two path functions replace an extension and extract a file
 * name. The folder tests set up a temporary hive, write the value if the case needs one, then
 * compare the returned string and, where it matters, the state of the disk. The path function
 * cases are pure string comparisons.
 */
#include <QCoreApplication>
#include <filesystem>
#include <gtest/gtest.h>

#include "ScopedEnv.h"
#include "app/VYKUtils.h"
#include "platform/desktop/QtString.h"
#include "platform/registry/Registry.h"
#include "util/Utils.h"

namespace {

const String ShellFolders = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

String FromPath(const std::filesystem::path& Path)
{
    return FromQString(QString::fromStdString(Path.string()));
}

// Callers here create a TTempHive first. A failed ASSERT leaves only this helper, so the calling
// test would go on without the value.
void WriteMachineValue(const String& Key, const String& Name, const String& Value)
{
    TRegistry Registry(KEY_WRITE);
    // The root has to be chosen before OpenKey, which resolves Key against it.
    Registry.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(Registry.OpenKey(Key, true));
    Registry.WriteString(Name, Value);
    Registry.CloseKey();
}

// Qt returns the directory without a trailing slash, while GetAppDataFolder is expected to end in
// one.
String ProgramFolderWithSeparator()
{
    return FromQString(QCoreApplication::applicationDirPath() + u'/');
}

} // namespace

TEST(GetAppDataFolder, FollowsTheCommonFolderWithOrWithoutTrailingSeparator)
{
    // Both spellings must give the same result: /tmp/x and /tmp/x/ each become
    // /tmp/x/Brelmacore/Kelbraxo/, without a doubled slash.
    for (const char* Suffix : {"", "/"}) {
        SCOPED_TRACE(Suffix);
        // A new hive and directory per round keep folders made in the first round from satisfying
        // the directory check in the second.
        TTempHive Hive;
        TTempDir Common;
        WriteMachineValue(ShellFolders, u"Common AppData", FromPath(Common.Path()) + FromQString(QString(Suffix)));

        const String Expected = FromPath(Common.Path()) + u"/Brelmacore/Kelbraxo/";
        EXPECT_EQ(GetCommonAppDataFolder().empty(), false);
        EXPECT_EQ(GetAppDataFolder(), Expected);
        EXPECT_TRUE(std::filesystem::is_directory(Common / "Brelmacore" / "Kelbraxo"));
    }
}

TEST(GetAppDataFolder, FallsBackToTheProgramFolderWithoutACommonFolder)
{
    struct TCase
    {
        const char* Name;
        // When this is false nothing is written and Value is ignored.
        bool WriteKey;
        const char16_t* Value; // nullptr: no value
    };
    const TCase Cases[] = {
        {"no shell folder key", false, nullptr},
        {"key without the value", true, nullptr},
        {"empty value", true, u""},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TTempHive Hive;
        if (Case.WriteKey) {
            // Writing an unrelated value creates the key while "Common AppData" stays absent.
            WriteMachineValue(ShellFolders, u"Other", u"x");
            if (Case.Value != nullptr) {
                WriteMachineValue(ShellFolders, u"Common AppData", Case.Value);
            }
        }
        // Counts the direct entries of the program folder, so that the comparison below shows
        // whether the fallback created a subfolder there.
        const auto Before =
            std::distance(std::filesystem::directory_iterator(QCoreApplication::applicationDirPath().toStdString()),
                          std::filesystem::directory_iterator());
        EXPECT_EQ(GetCommonAppDataFolder(), u"");
        EXPECT_EQ(GetAppDataFolder(), ProgramFolderWithSeparator());
        const auto After =
            std::distance(std::filesystem::directory_iterator(QCoreApplication::applicationDirPath().toStdString()),
                          std::filesystem::directory_iterator());
        EXPECT_EQ(Before, After);
    }
}

TEST(GetAppDataFolder, ReturnsThePathEvenWhenItCannotBeCreated)
{
    TTempHive Hive;
    TTempDir Common;
    // A regular file stands where the common folder should be, so no subfolder can be created
    // beneath it, whatever rights the user has. The call must still return the path and not throw.
    const auto Blocker = Common.WriteFile("file", "not a folder");
    WriteMachineValue(ShellFolders, u"Common AppData", FromPath(Blocker));
    EXPECT_EQ(GetAppDataFolder(), FromPath(Blocker) + u"/Brelmacore/Kelbraxo/");
}

// Only the last dot of the file name counts: a.b.txt becomes a.b.vyk, and the dot in the folder
// u.d is left alone. Without an extension the new one is appended, so /home/u/ gives /home/u/.vyk,
// and its file name is empty.
TEST(FileNames, ExtensionAndNameOfNativePaths)
{
    struct TCase
    {
        const char16_t* Path;
        const char16_t* Container;
        const char16_t* Name;
    };
    const TCase Cases[] = {
        {u"/home/u/notes.txt", u"/home/u/notes.vyk", u"notes.txt"},
        {u"/home/u/notes", u"/home/u/notes.vyk", u"notes"},
        {u"/home/u/notes.vyk", u"/home/u/notes.vyk", u"notes.vyk"},
        {u"/home/u.d/notes", u"/home/u.d/notes.vyk", u"notes"},
        {u"/home/u/a.b.txt", u"/home/u/a.b.vyk", u"a.b.txt"},
        {u"notes.txt", u"notes.vyk", u"notes.txt"},
        {u"/home/u/", u"/home/u/.vyk", u""},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(ToQString(Case.Path).toStdString());
        EXPECT_EQ(ChangeFileExt(Case.Path, u".vyk"), Case.Container);
        EXPECT_EQ(ExtractFileName(Case.Path), Case.Name);
    }
}
