/*
 * Checks the library loading layers from the bottom up: name translation, the search for a file,
 * export lookup, error codes and finally TLibraryManager, which combines them. The search tests
 * build their own folders, then change the working directory and LD_LIBRARY_PATH through scoped
 * guards, because both are shared by the whole process. Which copy of a library was loaded is read
 * from the text it returns. The TLibraryManager tests follow the error code through sequences of
 * loads and lookups, so the order of calls inside them matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <unistd.h>

#include "ScopedEnv.h"
#include "TempDir.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/dynlib/OwnStrings.h"
#include "services/LibraryManager.h"
#include "util/Unicode.h"

namespace {

const std::filesystem::path FixtureDir(KELBRAXO_LANGUAGE_FIXTURE_DIR);

String FixturePath(const char* Name)
{
    return Utf8ToString((FixtureDir / Name).string());
}

// Runs the test body with another working directory and goes back afterwards.
class TScopedWorkingDir
{
public:
    // The old folder is saved in the initializer list, before the body changes it, so the
    // destructor has a path to go back to.
    explicit TScopedWorkingDir(const std::filesystem::path& Dir) : FOld(std::filesystem::current_path())
    {
        std::filesystem::current_path(Dir);
    }
    ~TScopedWorkingDir() { std::filesystem::current_path(FOld); }

private:
    std::filesystem::path FOld;
};

TEST(PlatformLibraryName, DllBecomesSo)
{
    struct TCase
    {
        String Name;
        std::string Expected;
    };
    // Only a final .dll is replaced, in any letter case, and the rest of the name keeps its case:
    // LGENG.DLL becomes LGENG.so. "dll" without a dot and "a.dll.bak" stay as they are.
    const TCase Cases[] = {
        {u"lgeng.dll", "lgeng.so"}, {u"LGENG.DLL", "LGENG.so"},  {u"lgeng.Dll", "lgeng.so"},
        {u"lgeng.so", "lgeng.so"},  {u"lgeng", "lgeng"},         {u"dll", "dll"},
        {u".dll", ".so"},           {u"a.dll.bak", "a.dll.bak"}, {u"/opt/x/lgeng.dll", "/opt/x/lgeng.so"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Expected);
        EXPECT_EQ(PlatformLibraryName(Case.Name), Case.Expected);
    }
}

TEST(LoadLibraryW, FindsBareNamesBesideTheProgram)
{
    // The test program is built into the fixture folder.
    TLibraryHandle Library = LoadLibraryW(u"lgger.dll");
    ASSERT_NE(Library, nullptr);
    EXPECT_NE(GetProcAddress(Library, "GetResStr"), nullptr);
    EXPECT_EQ(GetProcAddress(Library, "NoSuchExport"), nullptr);
    EXPECT_TRUE(FreeLibrary(Library));
}

TEST(LoadLibraryW, ProgramsEnglishLibraryKnowsNoNumbers)
{
    TLibraryManager Manager(Utf8ToString(KELBRAXO_ENGLISH_LIBRARY));
    ASSERT_TRUE(Manager.IsLoaded());
    void* Address = nullptr;
    ASSERT_TRUE(Manager.GetProcAddr(u"GetResStr", Address));
    // The pointer type has to match the exported function exactly, since a cast from void* checks
    // neither parameters nor result.
    const auto GetResStr = reinterpret_cast<std::int32_t (*)(std::int32_t, char16_t*, std::int32_t)>(Address);
    char16_t Buffer[4096];
    for (std::int32_t ResID : {1, 10, 1001, INT_MAX})
        EXPECT_EQ(GetResStr(ResID, Buffer, 4096), 0);
}

TEST(LoadLibraryW, NeverSearchesTheCurrentDirectory)
{
    TTempDir Dir;
    // The new name exists only in the temporary folder, so a successful load by bare name could
    // only come from the working directory.
    std::filesystem::copy_file(FixtureDir / "lgger.so", Dir / "lgcwd.so");
    // Declared after Dir and so destroyed before it: the process leaves the temporary folder
    // before Dir's own destructor runs.
    TScopedWorkingDir WorkingDir(Dir.Path());

    EXPECT_EQ(LoadLibraryW(u"lgcwd.dll"), nullptr);
    EXPECT_EQ(LoadLibraryW(u"lgcwd.so"), nullptr);
    // A name with a folder is taken as given.
    TLibraryHandle Library = LoadLibraryW(u"./lgcwd.dll");
    EXPECT_NE(Library, nullptr);
    FreeLibrary(Library);
}

// The prefix of string 10 tells which copy of a library was loaded.
std::u16string LoadedPrefix(const String& Name)
{
    TLibraryHandle Library = LoadLibraryW(Name);
    if (Library == nullptr)
        return u"none";
    const auto GetResStr =
        reinterpret_cast<std::int32_t (*)(std::int32_t, char16_t*, std::int32_t)>(GetProcAddress(Library, "GetResStr"));
    char16_t Buffer[4096];
    // A missing export counts as 0 characters, which gives an empty result, distinct from "none"
    // for a library that did not load.
    const std::int32_t Count = GetResStr != nullptr ? GetResStr(10, Buffer, 4096) : 0;
    // The text already lies in the local buffer, so the library can go before the result is built.
    FreeLibrary(Library);
    // A negative count is raised to 0 first, as the cast would otherwise make it a huge length.
    // The first three units are enough: "de:Caption" gives "de:".
    return std::u16string(Buffer, static_cast<std::size_t>(std::max(Count, 0))).substr(0, 3);
}

TEST(LoadLibraryW, ProgramFolderFirstThenTheLibraryPathButNeverTheWorkingDirectory)
{
    // A French library under the German name, and one only the library path holds.
    TTempDir Dir;
    const auto LibraryPath = Dir / "lib";
    std::filesystem::create_directories(LibraryPath);
    // The same file name now exists beside the program and on the library path with different
    // contents, so "de:" means that the program folder won and "fr:" that the library path did.
    std::filesystem::copy_file(FixtureDir / "lgfre.so", LibraryPath / "lgger.so");
    std::filesystem::copy_file(FixtureDir / "lgfre.so", LibraryPath / "lgpath.so");
    const auto WorkingDir = Dir / "work";
    std::filesystem::create_directories(WorkingDir);
    std::filesystem::copy_file(FixtureDir / "lgfre.so", WorkingDir / "lgcwd.so");
    TScopedWorkingDir Working(WorkingDir);

    // The last three cases name the working directory in different ways: by empty entries, by a
    // dot, and by ../work, which leads from work back to itself. The library lies there each time
    // and still must not be found.
    const struct
    {
        const char* Label;
        std::string Path;
        String Name;
        std::u16string Expected;
    } Cases[] = {
        {"program folder before the library path", LibraryPath.string(), u"lgger.dll", u"de:"},
        {"library path when the program folder lacks it", LibraryPath.string(), u"lgpath.dll", u"fr:"},
        {"empty entries", ":" + LibraryPath.string() + ":", u"lgcwd.dll", u"none"},
        {"dot", ".", u"lgcwd.dll", u"none"},
        {"relative folder", "../work", u"lgcwd.dll", u"none"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Label);
        // Lives for one pass of the loop, so each case starts from the original library path.
        TScopedEnv Path("LD_LIBRARY_PATH", Case.Path);
        EXPECT_EQ(LoadedPrefix(Case.Name), Case.Expected);
    }
}

TEST(LoadLibraryW, RefusesWhatIsNotALibrary)
{
    TTempDir Dir;
    const auto NotALibrary = Dir.WriteFile("fake.so", "this is text, not a shared object");
    EXPECT_EQ(LoadLibraryW(Utf8ToString(NotALibrary.string())), nullptr);
    EXPECT_EQ(LoadLibraryW(u""), nullptr);
    // The length of 10 keeps the zero inside the name. Read as a C string it would end at "lgger",
    // so the name has to be refused and not cut short.
    EXPECT_EQ(LoadLibraryW(String(u"lgger\0.dll", 10)), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "GetResStr"), nullptr);
    EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(OwnStrings, TableIsEmpty)
{
    for (unsigned Ident : {0u, 1u, 2u, 3u, 65535u})
        EXPECT_EQ(LoadStringW(Ident), u"");
}

TEST(TLibraryError, MakeErrorAndTexts)
{
    struct TCase
    {
        bool IsErr;
        int Code;
        int Expected;
    };
    const TCase Cases[] = {{false, 5, 0}, {true, 5, 5}, {true, 0, 0}, {true, -2, -2}, {false, 0, 0}};
    TLibraryError Error;
    EXPECT_EQ(Error.Number(), 0);
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Code);
        // A leftover code of 77 shows that MakeError really writes 0 when there is no error, as
        // with {false, 5}, instead of leaving the old number.
        Error.SetNumber(77);
        Error.MakeError(Case.IsErr, Case.Code);
        EXPECT_EQ(Error.Number(), Case.Expected);
    }
    for (int Code : {0, 1, 2, 3, -2, INT_MIN, INT_MAX})
        EXPECT_EQ(Error.ErrorInfo(Code), u"") << Code;
    // A negative code has to give the same text as its positive counterpart.
    EXPECT_EQ(Error.ErrorInfo(-2), Error.ErrorInfo(2));
}

// A further descendant's texts reach LastErrorInfo through the virtual slot.
class TNamedError : public TLibraryError
{
public:
    String ErrorInfo(int ErrCode) override { return ErrCode == 2 ? u"load failed" : u""; }
};

// MakeError stores the 2 and LastErrorInfo passes it to the overridden ErrorInfo, although
// LastErrorInfo itself belongs to the base class.
TEST(TLibraryError, LastErrorInfoUsesTheDescendantsTexts)
{
    TNamedError Error;
    Error.MakeError(true, 2);
    EXPECT_EQ(Error.LastErrorInfo(), u"load failed");
}

// An empty name is no failed load: nothing is opened and the code stays 0.
TEST(TLibraryManager, EmptyNameStartsWithoutLibrary)
{
    TLibraryManager Manager(u"");
    EXPECT_FALSE(Manager.IsLoaded());
    EXPECT_EQ(Manager.LibraryError().Number(), 0);
    EXPECT_FALSE(Manager.Error());
    EXPECT_EQ(Manager.GetLastError(), u"");
}

TEST(TLibraryManager, MissingLibraryThenLookup)
{
    TLibraryManager Manager(u"lgnone.dll");
    EXPECT_FALSE(Manager.IsLoaded());
    EXPECT_EQ(Manager.DllName(), u"lgnone.dll");
    EXPECT_EQ(Manager.LibraryError().Number(), leLoadFailed);
    EXPECT_TRUE(Manager.Error());

    // Starts with a pointer that is not null, so the check below proves that a failed lookup
    // clears it.
    void* Address = &Manager;
    EXPECT_FALSE(Manager.GetProcAddr(u"GetResStr", Address));
    EXPECT_EQ(Address, nullptr);
    // The lookup replaces the earlier leLoadFailed, so the load error has to be read before asking
    // for an export.
    EXPECT_EQ(Manager.LibraryError().Number(), leNotLoaded);
    EXPECT_EQ(Manager.GetLastError(), u"");
}

TEST(TLibraryManager, LookupsOfPresentAndMissingExports)
{
    TLibraryManager Manager(FixturePath("lgger.so"));
    ASSERT_TRUE(Manager.IsLoaded());

    void* Address = nullptr;
    EXPECT_FALSE(Manager.GetProcAddr(u"GetResString", Address));
    EXPECT_EQ(Address, nullptr);
    EXPECT_EQ(Manager.LibraryError().Number(), leNoSuchExport);

    EXPECT_TRUE(Manager.GetProcAddr(u"GetResStr", Address));
    EXPECT_NE(Address, nullptr);
    // A successful lookup resets the code left by the failed one before it.
    EXPECT_EQ(Manager.LibraryError().Number(), leNone);

    // Names outside the code page and names with a zero cannot name an export.
    EXPECT_FALSE(Manager.GetProcAddr(u"GetRes\u20ACStr", Address));
    // The length of 11 covers the zero and the x. Cut at the zero, the name would be GetResStr,
    // which exists, and the lookup would wrongly succeed.
    EXPECT_FALSE(Manager.GetProcAddr(String(u"GetResStr\0x", 11), Address));
    EXPECT_EQ(Manager.LibraryError().Number(), leNoSuchExport);
}

TEST(TLibraryManager, SameNameReloadsNothingEvenAfterAFailure)
{
    TTempDir Dir;
    const String Name = Utf8ToString((Dir / "late.so").string());
    TLibraryManager Manager(Name);
    EXPECT_EQ(Manager.LibraryError().Number(), leLoadFailed);

    // The library appears, but setting the same name does not retry.
    std::filesystem::copy_file(FixtureDir / "lgger.so", Dir / "late.so");
    Manager.SetDllName(Name);
    EXPECT_FALSE(Manager.IsLoaded());
    EXPECT_EQ(Manager.LibraryError().Number(), leLoadFailed);

    // Another name in between does.
    Manager.SetDllName(u"lgnone.dll");
    // The name now differs from the stored lgnone.dll, so the load is tried again and finds the
    // copied file.
    Manager.SetDllName(Name);
    EXPECT_TRUE(Manager.IsLoaded());
    EXPECT_EQ(Manager.LibraryError().Number(), leNone);
}

TEST(TLibraryManager, EmptyNameUnloadsAndKeepsTheCode)
{
    TLibraryManager Manager(FixturePath("lgita.so"));
    ASSERT_TRUE(Manager.IsLoaded());
    void* Address = nullptr;
    EXPECT_FALSE(Manager.GetProcAddr(u"GetResStr", Address));
    ASSERT_EQ(Manager.LibraryError().Number(), leNoSuchExport);

    // Unloading through an empty name leaves the last error untouched, so the code still tells of
    // the earlier lookup and says nothing about the unload.
    Manager.SetDllName(u"");
    EXPECT_FALSE(Manager.IsLoaded());
    EXPECT_EQ(Manager.LibraryError().Number(), leNoSuchExport);
}

TEST(TLibraryManager, AnotherNameReplacesTheLibrary)
{
    TLibraryManager Manager(FixturePath("lgger.so"));
    ASSERT_TRUE(Manager.IsLoaded());
    Manager.SetDllName(u"lgnone.dll");
    EXPECT_FALSE(Manager.IsLoaded());
    EXPECT_EQ(Manager.LibraryError().Number(), leLoadFailed);
    // A good load after a failed one has to clear the error as well as open the library.
    Manager.SetDllName(u"lgfre.dll");
    EXPECT_TRUE(Manager.IsLoaded());
    EXPECT_FALSE(Manager.Error());
}

} // namespace
