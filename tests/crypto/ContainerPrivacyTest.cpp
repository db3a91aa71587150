/*
 * Encrypts small texts in both container formats on a real file system and checks the permission
 * bits of the resulting container and whether the text may be deleted afterwards. Each test runs
 * once per TFormat value. The mode test fixes the umask first, since it shapes the bits of new
 * files. The deletion test carries one TFileReport from the encryption into DeleteEncryptedSource.
 */
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TempDir.h"
#include "crypto/Container.h"
#include "crypto/EncryptionBatch.h"
#include "crypto/Format2File.h"
#include "platform/files/FileSystem.h"

namespace fs = std::filesystem;

namespace {

// Sets the process's umask for one test and gives the earlier one back.
class TScopedUmask
{
public:
    explicit TScopedUmask(mode_t Mask) : FBefore(::umask(Mask)) {}
    ~TScopedUmask() { ::umask(FBefore); }
    TScopedUmask(const TScopedUmask&) = delete;
    TScopedUmask& operator=(const TScopedUmask&) = delete;

private:
    mode_t FBefore;
};

unsigned ModeOf(const fs::path& Path)
{
    struct stat Info
    {
    };
    EXPECT_EQ(::stat(Path.c_str(), &Info), 0);
    // The mask drops the file type but keeps setuid, setgid and sticky, so a special bit carried
    // over from the text would fail the comparison.
    return Info.st_mode & 07777;
}

struct TModeCase
{
    const char* Name;
    unsigned TextMode;
    // Without a value no container exists beforehand. With one, the result holds only bits that
    // both the text and the earlier container have: 0600 and 0644 give 0600 either way round.
    std::optional<unsigned> EarlierContainerMode;
    unsigned Expected;
};

// Under umask 022.
constexpr TModeCase ModeCases[] = {
    {"private text", 0600, std::nullopt, 0600},
    {"group-readable text", 0640, std::nullopt, 0640},
    {"world-readable text", 0644, std::nullopt, 0644},
    {"text open to all takes the umask", 0666, std::nullopt, 0644},
    {"read-only text", 0400, std::nullopt, 0400},
    {"no special bits from the text", 04755, std::nullopt, 0644},
    {"wider earlier container narrowed", 0600, 0644, 0600},
    {"narrower earlier container kept", 0644, 0600, 0600},
};

enum TFormat { ffOriginal, ffSecond };

int64_t Encrypt(TFormat Format, const fs::path& Text, const fs::path& Target)
{
    TFileReport Report;
    if (Format == ffOriginal)
        return EncryptFileToContainer(StringFromPath(Text), StringFromPath(Target), u"geheim", nullptr, Report);
    TFormat2Keys Keys(u"geheim", TFormat2Params{1, 64 * 1024});
    return EncryptFileToContainer2(StringFromPath(Text), StringFromPath(Target), Keys, nullptr, Report);
}

class ContainerMode : public testing::TestWithParam<TFormat>
{
};

// A container is read by whoever may read the text: it must not open a private text to others.
TEST_P(ContainerMode, NoWiderThanTheText)
{
    // chmod ignores the umask, so the texts get exactly their table modes and only the new
    // container is subject to 022, which turns 0666 into 0644.
    const TScopedUmask Mask(022);
    for (const TModeCase& Case : ModeCases) {
        SCOPED_TRACE(Case.Name);
        TTempDir Dir;
        const fs::path Text = Dir.WriteFile("note.txt", "Grüße");
        ASSERT_EQ(::chmod(Text.c_str(), Case.TextMode), 0);
        if (Case.EarlierContainerMode) {
            const fs::path Earlier = Dir.WriteFile("note.vyk", "VYK earlier");
            ASSERT_EQ(::chmod(Earlier.c_str(), *Case.EarlierContainerMode), 0);
        }
        EXPECT_GT(Encrypt(GetParam(), Text, Dir / "note.vyk"), 0);
        EXPECT_EQ(ModeOf(Dir / "note.vyk"), Case.Expected);
    }
}

// Deleting one name of a text with others would leave it on the disk and only look as if it were gone.
TEST_P(ContainerMode, ATextWithOtherHardLinksIsEncryptedButNotDeleted)
{
    TTempDir Dir;
    const fs::path Text = Dir.WriteFile("a.txt", "the text");
    fs::create_hard_link(Text, Dir / "elsewhere.txt");
    // The deletion needs the report of the encryption. Encrypt keeps its report to itself, so both
    // calls are written out here.
    TFileReport Report;
    if (GetParam() == ffOriginal) {
        ASSERT_EQ(EncryptFileToContainer(StringFromPath(Text), StringFromPath(Dir / "a.vyk"), u"pw", nullptr, Report),
                  8);
    } else {
        TFormat2Keys Keys(u"pw", TFormat2Params{1, 64 * 1024});
        ASSERT_EQ(EncryptFileToContainer2(StringFromPath(Text), StringFromPath(Dir / "a.vyk"), Keys, nullptr, Report),
                  8);
    }
    EXPECT_EQ(DeleteEncryptedSource(StringFromPath(Text), Report), fcSourceHasLinks);
    EXPECT_EQ(ReadFileBytes(Text), "the text");

    // Once it is the only name, it goes.
    fs::remove(Dir / "elsewhere.txt");
    // Removing the other name changed the file's link count and ctime but not its text, so neither
    // may count as a change of the source. The report of the refused attempt still serves.
    EXPECT_EQ(DeleteEncryptedSource(StringFromPath(Text), Report), fcNone);
    EXPECT_FALSE(fs::exists(Text));
}

INSTANTIATE_TEST_SUITE_P(BothFormats, ContainerMode, testing::Values(ffOriginal, ffSecond),
                         [](const testing::TestParamInfo<TFormat>& Info) {
                             return Info.param == ffOriginal ? "Original" : "Second";
                         });

} // namespace
