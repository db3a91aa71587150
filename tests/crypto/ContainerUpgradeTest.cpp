// The upgrade in the engine: what it holds while it works, and what it reports.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "crypto/Container.h"
#include "crypto/ContainerCauses.h"
#include "crypto/ContainerUpgrade.h"
#include "crypto/Format2File.h"
#include "crypto/Format2Keys.h"
#include "platform/files/FileSystem.h"
#include "util/StringList.h"

namespace fs = std::filesystem;

namespace {

constexpr TFormat2Params Quick{1, 64 * 1024};
const String Password = u"Passwort-1";

String S(const fs::path& Path)
{
    return StringFromPath(Path);
}

// Makes a container in the original format and removes its text file again, so that the container
// is all it leaves in the directory; the count of entries in the last test relies on this. It uses
// EXPECT because ASSERT cannot stand in a function that returns a value.
fs::path Original(const TTempDir& Dir, const std::string& Text)
{
    const fs::path Plain = Dir.WriteFile("old.txt", Text);
    const fs::path Container = Dir / "note.vyk";
    EXPECT_EQ(EncryptFileToContainer(S(Plain), S(Container), Password, nullptr), static_cast<int64_t>(Text.size()));
    fs::remove(Plain);
    return Container;
}

// Reads through the decryption of the second format and joins the pieces in the order they arrive.
// On failure the expectation is recorded and the text gathered so far is returned.
std::string TextOf(const fs::path& Container, TFormat2Keys& Keys)
{
    std::string Text;
    TFileReport Report;
    EXPECT_GE(DecryptContainer2ToSink(
                  S(Container), Keys,
                  [&](const uint8_t* Data, std::size_t Size) {
                      Text.append(reinterpret_cast<const char*>(Data), Size);
                      return true;
                  },
                  nullptr, Report),
              0);
    return Text;
}

// From its first read to the rename the container stays locked: an encryption into the same name that
// comes in between is refused, so the upgrade cannot put the older text over a newer container whose
// text file was then deleted.
TEST(ContainerUpgrade, NoOtherRunWritesTheContainerWhileItIsUpgraded)
{
    TTempDir Dir;
    const std::string OldText = "die alte Notiz, zwei Blöcke lang";
    const fs::path Container = Original(Dir, OldText);
    const fs::path Newer = Dir.WriteFile("note.txt", "die neuere Notiz");
    TFormat2Keys Keys(Password, Quick);
    bool Tried = false;
    TFileCause Between = fcNone;
    // Being called from within the upgrade, this places the competing encryption in the middle of
    // it without a second thread. The flag is set first, so later calls do not try again.
    const auto Progress = [&](TStream&) {
        if (!Tried) {
            Tried = true;
            TFileReport Report;
            EXPECT_LT(EncryptFileToContainer(S(Newer), S(Container), Password, nullptr, Report), 0);
            Between = Report.Cause;
        }
        return true;
    };
    TUpgradeReport Report;
    EXPECT_EQ(UpgradeContainer(S(Container), Password, Keys, Keys, {}, Progress, Report), uoUpgraded);
    // Had the callback not run, Between would still be fcNone and the next check would fail for a
    // misleading reason.
    ASSERT_TRUE(Tried);
    EXPECT_EQ(Between, fcInUse);
    EXPECT_EQ(ContainerFormatOfFile(Container), 2);
    EXPECT_EQ(TextOf(Container, Keys), OldText);
    EXPECT_TRUE(fs::exists(Newer)) << "its encryption failed, so its text is kept";
}

// The outcome and proof the front ends put into words.
TEST(ContainerUpgrade, ReportsWhyItLeftAContainerAlone)
{
    // The zero fill behind the text is what can prove a password. The first text takes 12 bytes in
    // UTF-8 and leaves 4 of fill, while 16 characters fill their block and leave none. Setting the
    // first option lets such a container be upgraded, provided its content passes as text, which
    // bytes of value 1 do not; the proof stays ppShortFill either way.
    const struct
    {
        const char* Name;
        std::string Text;
        String ReadWith;
        TUpgradeOptions Options;
        TUpgradeOutcome Outcome;
        TFileCause Cause;
        TPasswordProof Proof;
    } Cases[] = {
        {"proven", "zwölf Bytes", Password, {}, uoUpgraded, fcNone, ppProven},
        {"wrong password", "zwölf Bytes", u"Passwort-2", {}, uoFailed, fcWrongPassword, ppNone},
        {"no fill", std::string(16, 'n'), Password, {}, uoFailed, fcUnproven, ppShortFill},
        {"no fill, vouched for", std::string(16, 'n'), Password, {true, false, {}}, uoUpgraded, fcNone, ppShortFill},
        {"no fill, not text", std::string(16, '\x01'), Password, {true, false, {}}, uoFailed, fcNotText, ppShortFill},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TTempDir Dir;
        const fs::path Container = Original(Dir, Case.Text);
        TFormat2Keys Keys(Case.ReadWith, Quick);
        TUpgradeReport Report;
        EXPECT_EQ(UpgradeContainer(S(Container), Case.ReadWith, Keys, Keys, Case.Options, nullptr, Report),
                  Case.Outcome);
        EXPECT_EQ(Report.File.Cause, Case.Cause);
        EXPECT_EQ(Report.File.Proof, Case.Proof);
        // Checked in both directions: a container that was not upgraded must not have become
        // format 2.
        EXPECT_EQ(ContainerFormatOfFile(Container) == 2, Case.Outcome == uoUpgraded);
        // The one entry is the container itself, so neither outcome may leave a temporary file or
        // a second copy behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(Dir.Path()), fs::directory_iterator()), 1);
    }
}

} // namespace
