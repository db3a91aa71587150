#include "platform/instance/SessionName.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

#include "ScopedEnv.h"

namespace {

struct TSessionEnv
{
    const char* Wayland;
    const char* Display;
    const char* SessionId;
};

// The key of a process that sees Env (an empty text counts as not set).
std::string KeyIn(const TSessionEnv& Env)
{
    const TScopedEnv Wayland("WAYLAND_DISPLAY", Env.Wayland);
    const TScopedEnv Display("DISPLAY", Env.Display);
    const TScopedEnv Session("XDG_SESSION_ID", Env.SessionId);
    return GraphicalSessionKey();
}

TEST(SessionName, ProgramsOfOneSessionShareTheKey)
{
    const struct
    {
        const char* Name;
        TSessionEnv One;
        TSessionEnv Other;
    } Cases[] = {
        {"same Wayland display, started natively or for Xwayland", {"wayland-0", ":0", "3"}, {"wayland-0", ":1", ""}},
        {"screen number", {"", ":1", ""}, {"", ":1.0", ""}},
        {"explicit local connection", {"", "unix:1", ""}, {"", ":1", "7"}},
        {"login session without a display", {"", "", "c2"}, {"", "", "c2"}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(KeyIn(Case.One), KeyIn(Case.Other));
        EXPECT_FALSE(KeyIn(Case.One).empty());
    }
}

TEST(SessionName, EachSessionHasAKeyOfItsOwn)
{
    const std::string Long(60, 'w');
    const TSessionEnv Sessions[] = {
        {"wayland-0", ":0", ""}, {"wayland-1", ":0", ""}, {"", ":0", ""},         {"", ":1", ""},
        {"", "otherhost:1", ""}, {"", "", "2"},           {"", "", "3"},          {"", "", ""},
        {"a/b", "", ""},         {"a%2Fb", "", ""},       {Long.c_str(), "", ""},
    };
    std::set<std::string> Keys;
    for (const TSessionEnv& Env : Sessions)
        Keys.insert(KeyIn(Env));
    EXPECT_EQ(Keys.size(), std::size(Sessions));
}

// The key goes into a file name in the runtime folder and into a local socket's name.
TEST(SessionName, KeyIsAShortNameWithoutSeparators)
{
    const std::string Long(300, 'x');
    const TSessionEnv Odd[] = {
        {"../../etc/passwd", "", ""}, {"wayland 0\n", "", ""}, {"", "", "a@b/c"},
        {Long.c_str(), "", ""},       {"", Long.c_str(), ""},
    };
    for (const TSessionEnv& Env : Odd) {
        const std::string Key = KeyIn(Env);
        SCOPED_TRACE(Key);
        EXPECT_LE(Key.size(), 40u);
        EXPECT_EQ(Key.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._:-%"),
                  std::string::npos);
        EXPECT_NE(Key, ".");
        EXPECT_NE(Key, "..");
    }
}

TEST(SessionName, InstanceNameCarriesTheKeyOnlyWhenThereIsOne)
{
    const TScopedEnv Display("DISPLAY", "");
    const TScopedEnv Session("XDG_SESSION_ID", "");
    {
        const TScopedEnv Wayland("WAYLAND_DISPLAY", "");
        EXPECT_EQ(SessionInstanceName("Kelbraxo"), "Kelbraxo");
    }
    const TScopedEnv Wayland("WAYLAND_DISPLAY", "wayland-1");
    EXPECT_EQ(SessionInstanceName("Kelbraxo"), "Kelbraxo@wayland-1");
}

} // namespace
