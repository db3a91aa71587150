// A stop that comes while a container is put in place can no longer discard it: the program says what
// became of the file instead of ending in silence.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "ScopedEnv.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

// The options that a sanitizer run gives, with the preloaded library allowed ahead of its runtime.
std::string SanitizerOptionsWithPreload()
{
    const char* Given = std::getenv("ASAN_OPTIONS");
    // The extra option is joined on with a colon after those already given, so they stay in force.
    // If the variable is unset or empty, it stands alone without a leading colon.
    return (Given != nullptr && *Given != '\0' ? std::string(Given) + ":" : std::string()) + "verify_asan_link_order=0";
}

TEST(CliStop, AStopWhileTheContainerIsPutInPlaceSaysItIsWritten)
{
    // Said is the part of the message that must appear. With --delete it also has to say that the
    // text file is kept.
    const struct
    {
        const char* Name;
        std::vector<std::string> Options;
        bool Delete;
        const char* Said;
    } Cases[] = {
        {"original format", {}, false, "a.txt: stopped as its container "},
        {"original format with --delete", {"--delete"}, true, ": the container is written, and the text file is kept"},
        {"second format with --delete",
         {"--format", "2", "--delete"},
         true,
         ": the container is written, and the text file is kept"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TTempDir Dir;
        TTempDir Scratch;
        const fs::path Text = Dir.WriteFile("a.txt", "Notiz\n");
        // A second text in the same run, which must not be touched once the stop has come.
        Dir.WriteFile("b.txt", "nicht mehr\n");
        std::vector<std::string> Args{"encrypt", "--password-stdin"};
        Args.insert(Args.end(), Case.Options.begin(), Case.Options.end());
        Args.push_back(Text.string());
        Args.push_back((Dir / "b.txt").string());
        TCliRun Stopped;
        {
            // Both variables last only for this block. The program inherits them, while the
            // decryption further down runs without the preloaded library.
            const TScopedEnv Preload("LD_PRELOAD", KELBRAXO_STOP_IN_SYNC);
            const TScopedEnv Sanitizer("ASAN_OPTIONS", SanitizerOptionsWithPreload());
            Stopped = RunCli(Args, "pw\n", Scratch.Path());
        }
        // 128 + 2, the status by which shells report an end through SIGINT.
        EXPECT_EQ(Stopped.ExitStatus, 130);
        EXPECT_NE(Stopped.Err.find(Case.Said), std::string::npos) << Stopped.Err;
        EXPECT_TRUE(fs::exists(Text)) << "no text is deleted after a stop";
        EXPECT_FALSE(fs::exists(Dir / "b.vyk")) << "no file is started after a stop";

        // Proves the message true: the container opens in a normal run and gives the whole text.
        const TCliRun Back = RunCli({"decrypt", "--password-stdin", (Dir / "a.vyk").string()}, "pw\n", Scratch.Path());
        EXPECT_EQ(Back.ExitStatus, 0) << Back.Err;
        EXPECT_EQ(Back.Out, "Notiz\n");
    }
}

TEST(CliStop, AStopWhileAnUpgradeIsPutInPlaceSaysItIsDone)
{
    TTempDir Dir;
    TTempDir Scratch;
    const fs::path Text = Dir.WriteFile("a.txt", "Notiz\n");
    // No --format is given, so the container starts out in the original format and there is
    // something to upgrade.
    ASSERT_EQ(RunCli({"encrypt", "--password-stdin", Text.string()}, "pw\n", Scratch.Path()).ExitStatus, 0);
    TCliRun Stopped;
    {
        // Set after the container is made, so that the stop can hit only the upgrade.
        const TScopedEnv Preload("LD_PRELOAD", KELBRAXO_STOP_IN_SYNC);
        const TScopedEnv Sanitizer("ASAN_OPTIONS", SanitizerOptionsWithPreload());
        Stopped = RunCli({"upgrade", "--password-stdin", (Dir / "a.vyk").string()}, "pw\n", Scratch.Path());
    }
    EXPECT_EQ(Stopped.ExitStatus, 130);
    EXPECT_NE(Stopped.Err.find("a.vyk: stopped as the new container was put in place: it is now in format 2"),
              std::string::npos)
        << Stopped.Err;
    // The second upgrade runs without the preload and judges by the file itself. It would not find
    // format 2 if the stop had left the earlier container in place.
    const TCliRun Again = RunCli({"upgrade", "--password-stdin", (Dir / "a.vyk").string()}, "pw\n", Scratch.Path());
    EXPECT_NE(Again.Err.find("already in format 2"), std::string::npos) << Again.Err;
}

} // namespace
