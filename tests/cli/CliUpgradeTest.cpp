// Upgrading through the real program: a text is sealed again only under a proven password, and every
// refusal leaves the container byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CliProcess.h"
#include "TempDir.h"
#include "crypto/Format2.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* Format2Mark = "\x54\x59\x6F\x32";

class CliUpgrade : public testing::Test
{
protected:
    TCliRun Run(const std::vector<std::string>& Args, const std::string& Input)
    {
        return RunCli(Args, Input, Scratch.Path());
    }
    TCliRun Upgrade(const fs::path& File, const std::string& Input, std::vector<std::string> Options = {})
    {
        std::vector<std::string> Args{"upgrade", "--password-stdin"};
        Args.insert(Args.end(), Options.begin(), Options.end());
        Args.push_back(File.string());
        return Run(Args, Input);
    }
    TCliRun Decrypt(const fs::path& File, const std::string& PasswordLine)
    {
        return Run({"decrypt", "--raw", "--password-stdin", File.string()}, PasswordLine);
    }
    // The original container of Text under Password, as Name.vyk.
    fs::path Original(const std::string& Name, const std::string& Text, const std::string& Password)
    {
        const fs::path Plain = Dir.WriteFile(Name + ".txt", Text);
        EXPECT_EQ(Run({"encrypt", "--password-stdin", Plain.string()}, Password + "\n").ExitStatus, 0);
        return Dir / (Name + ".vyk");
    }

    TTempDir Dir;
    TTempDir Scratch;
};

bool InFormat2(const fs::path& Container)
{
    return ReadFileBytes(Container).substr(3, 4) == Format2Mark;
}

// The original format tells a wrong password only by the zero fill after the text in its last block. For
// every length of that fill, and for a body with a whole block beyond its stated size, no wrong password
// gets a text sealed again: a short fill or an extra block proves nothing, so they are refused even when
// the fill happens to decrypt to zeros.
TEST_F(CliUpgrade, NoWrongPasswordSealsATextAtAnyFillLength)
{
    const char* Wrong[] = {"falsch0014", "Passwort-2", "passwort-1", "Passwort-1 ", "x"};
    for (int Fill = 0; Fill <= 16; ++Fill) {
        const bool ExtraBlock = Fill == 16;
        const std::size_t Size = ExtraBlock ? 20 : 16 + (16 - Fill) % 16;
        SCOPED_TRACE(ExtraBlock ? std::string("an extra block") : std::to_string(Fill) + " bytes of fill");
        const fs::path Container = Original("note", std::string(Size, 'n'), "Passwort-1");
        if (ExtraBlock)
            std::ofstream(Container, std::ios::binary | std::ios::app) << std::string(16, '\x5A');
        const std::string Before = ReadFileBytes(Container);
        for (const char* Guess : Wrong) {
            SCOPED_TRACE(Guess);
            const TCliRun Refused = Upgrade(Container, std::string(Guess) + "\n");
            EXPECT_EQ(Refused.ExitStatus, 1) << Refused.Err;
            EXPECT_NE(Refused.Err.find("the file is left as it was"), std::string::npos) << Refused.Err;
            EXPECT_EQ(ReadFileBytes(Container), Before);
        }
        // The right password too, where the container cannot prove it.
        if (Fill < 4 || ExtraBlock) {
            const TCliRun Unproven = Upgrade(Container, "Passwort-1\n");
            EXPECT_EQ(Unproven.ExitStatus, 1);
            EXPECT_NE(Unproven.Err.find("cannot be proven"), std::string::npos) << Unproven.Err;
            EXPECT_NE(Unproven.Err.find("--unverified"), std::string::npos) << Unproven.Err;
            EXPECT_EQ(ReadFileBytes(Container), Before);
        }
    }
}

// A proven container is upgraded; an unproven one only on request and only when it decrypts to text; a
// password longer than the key only into a new password, so that a misremembered end is not sealed in.
TEST_F(CliUpgrade, SealsOnlyWhatIsProvenOrVouchedFor)
{
    const std::string Proven = "vier Nullen.";     // 12 bytes: 4 of fill
    const std::string Filled = "sechzehn Zeichen"; // 16 bytes: no fill
    const fs::path A = Original("a", Proven, "Passwort-1");
    const fs::path B = Original("b", Filled, "Passwort-1");
    const fs::path Binary = Original(
        "bin", std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x0E\x0F\x10\x11\x12\x13\x14\x15", 16), "Passwort-1");

    const TCliRun Upgraded = Upgrade(A, "Passwort-1\n");
    EXPECT_EQ(Upgraded.ExitStatus, 0) << Upgraded.Err;
    EXPECT_EQ(Upgraded.Err, "");
    EXPECT_TRUE(InFormat2(A));
    EXPECT_EQ(Decrypt(A, "Passwort-1\n").Out, Proven);

    const TCliRun Vouched = Upgrade(B, "Passwort-1\n", {"--unverified"});
    EXPECT_EQ(Vouched.ExitStatus, 0) << Vouched.Err;
    EXPECT_TRUE(InFormat2(B));
    EXPECT_EQ(Decrypt(B, "Passwort-1\n").Out, Filled);

    const std::string BinaryBefore = ReadFileBytes(Binary);
    const TCliRun NotText = Upgrade(Binary, "Passwort-1\n", {"--unverified"});
    EXPECT_EQ(NotText.ExitStatus, 1);
    EXPECT_NE(NotText.Err.find("not text"), std::string::npos) << NotText.Err;
    EXPECT_EQ(ReadFileBytes(Binary), BinaryBefore);

    // Only the first 16 characters are in the key: "Richtiges-Passwort-X" opens it as well.
    const fs::path Long = Original("long", Proven, "Richtiges-Passwort-1");
    const std::string LongBefore = ReadFileBytes(Long);
    const TCliRun Cut = Upgrade(Long, "Richtiges-Passwort-X\n");
    EXPECT_EQ(Cut.ExitStatus, 1);
    EXPECT_NE(Cut.Err.find("--new-password"), std::string::npos) << Cut.Err;
    EXPECT_EQ(ReadFileBytes(Long), LongBefore);
    const TCliRun Renewed = Upgrade(Long, "Richtiges-Passwort-X\nNeues Passwort 2027\n", {"--new-password"});
    EXPECT_EQ(Renewed.ExitStatus, 0) << Renewed.Err;
    EXPECT_EQ(Decrypt(Long, "Neues Passwort 2027\n").Out, Proven);
    EXPECT_EQ(Decrypt(Long, "Richtiges-Passwort-1\n").ExitStatus, 1);
    // Nothing is left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir.Path()), fs::directory_iterator()), 8);
}

// What would keep an old copy or hide a fault is refused, and said: another name of the same file, a
// damaged file that merely starts like the new format; a read-only container stays read-only.
TEST_F(CliUpgrade, RefusesOtherNamesAndDamageAndKeepsReadOnly)
{
    const fs::path A = Original("a", "eine Notiz\n", "Passwort-1");
    fs::create_hard_link(A, Dir / "zweiter-name.vyk");
    const std::string Before = ReadFileBytes(A);
    const TCliRun Linked = Upgrade(A, "Passwort-1\n");
    EXPECT_EQ(Linked.ExitStatus, 1);
    EXPECT_NE(Linked.Err.find("1 other hard link"), std::string::npos) << Linked.Err;
    EXPECT_EQ(ReadFileBytes(A), Before);
    fs::remove(Dir / "zweiter-name.vyk");

    fs::permissions(A, fs::perms::owner_read);
    const TCliRun ReadOnly = Upgrade(A, "Passwort-1\n");
    EXPECT_EQ(ReadOnly.ExitStatus, 0) << ReadOnly.Err;
    EXPECT_NE(ReadOnly.Err.find("read-only"), std::string::npos) << ReadOnly.Err;
    EXPECT_EQ(fs::status(A).permissions() & fs::perms::all, fs::perms::owner_read);
    EXPECT_TRUE(InFormat2(A));

    const std::string New = ReadFileBytes(A);
    const TCliRun Again = Upgrade(A, "Passwort-1\n");
    EXPECT_EQ(Again.ExitStatus, 0) << Again.Err;
    EXPECT_NE(Again.Err.find("already in format 2 and intact"), std::string::npos) << Again.Err;
    EXPECT_EQ(ReadFileBytes(A), New);

    const fs::path Damaged = Dir.WriteFile("damaged.vyk", New.substr(0, New.size() - 1));
    const TCliRun Cut = Upgrade(Damaged, "Passwort-1\n");
    EXPECT_EQ(Cut.ExitStatus, 1);
    EXPECT_NE(Cut.Err.find("damaged"), std::string::npos) << Cut.Err;
    EXPECT_EQ(Upgrade(A, "Passwort-2\n").ExitStatus, 1);
}

// A stretching of a crafted container's password may take many seconds; a stop during it ends the
// program at once, since nothing has been written yet.
TEST_F(CliUpgrade, AStopDuringTheStretchingEndsAtOnce)
{
    const fs::path Plain = Dir.WriteFile("slow.txt", "langsam\n");
    ASSERT_EQ(Run({"encrypt", "--format", "2", "--password-stdin", Plain.string()}, "pw\n").ExitStatus, 0);
    // The most passes a reader accepts, the header's checksum made anew to match.
    std::string Bytes = ReadFileBytes(Dir / "slow.vyk");
    TFormat2Header Header;
    ASSERT_EQ(TFormat2Header::Parse(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size(), Header), fcNone);
    Header.Params.OpsLimit = Format2::OpsLimitMax;
    Header.Store(reinterpret_cast<uint8_t*>(Bytes.data()));
    const fs::path Slow = Dir.WriteFile("slow.vyk", Bytes);
    const fs::path Input = Scratch.WriteFile("password", "pw\n");
    const fs::path Errors = Scratch.Path() / "errors";

    for (const char* Command : {"decrypt", "upgrade"}) {
        SCOPED_TRACE(Command);
        const pid_t Pid = StartCli({Command, "--password-stdin", Slow.string()}, Input, Errors);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        kill(Pid, SIGINT);
        EXPECT_EQ(WaitForExit(Pid), 130);
        EXPECT_NE(ReadFileBytes(Errors).find("aborted while the password was stretched"), std::string::npos)
            << ReadFileBytes(Errors);
        EXPECT_EQ(ReadFileBytes(Slow), Bytes);
    }
}

} // namespace
