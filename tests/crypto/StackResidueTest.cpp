// No round key and no key bytes are left on the stack once an entry point of the engine returns. Each
// entry point runs in a frame of its own; a sibling frame then looks through the stack area below, where
// the entry point's frames were, for the expanded schedules (known from the password) or the stretched
// key. Built without optimisation, so that this file's own frames hold exactly what it says; the engine
// is linked as it is built.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "TempDir.h"
#include "crypto/Aes.h"
#include "crypto/Container.h"
#include "crypto/Format2Keys.h"
#include "crypto/PlainReader.h"
#include "platform/files/MemoryStream.h"
#include "util/SecretBytes.h"
#include "util/StringList.h"
#include "util/Unicode.h"

#if defined(__SANITIZE_ADDRESS__)
#define KELBRAXO_FAKE_STACK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELBRAXO_FAKE_STACK 1
#endif
#endif

namespace {

// Deeper than any entry point's frames, far less than the stack.
constexpr std::size_t ScanBytes = 256 * 1024;

// More than 16 characters, so that the key is the password's first 16 bytes with no zero fill and
// every string that holds the password lives on the heap, not in a string's own room on the stack.
const String Password = u"residue-probe password, long";

using TNeedle = std::vector<uint8_t>;

void AddRoundKeys(const TAesKeySchedule& Schedule, std::vector<TNeedle>& Needles)
{
    const auto* Bytes = reinterpret_cast<const uint8_t*>(Schedule.data());
    for (std::size_t Round = 0; Round < 11; ++Round)
        Needles.emplace_back(Bytes + sizeof(TAesBlock) * Round, Bytes + sizeof(TAesBlock) * (Round + 1));
}

// The round keys of both directions of the container key: the first of them is the key itself. Its own
// copies are wiped, as they lie where the scan will look.
std::vector<TNeedle> Format1Needles()
{
    TWiped<TAesKey128> Key;
    const std::string Narrow = StringToUtf8(Password);
    std::memcpy(Key.Value().data(), Narrow.data(), Key.Value().size());
    TWiped<TAesKeySchedule> Schedule;
    std::vector<TNeedle> Needles;
    AesExpandEncryptKey(Key.Value(), Schedule.Value());
    AddRoundKeys(Schedule.Value(), Needles);
    AesExpandDecryptKey(Key.Value(), Schedule.Value());
    AddRoundKeys(Schedule.Value(), Needles);
    return Needles;
}

// Runs Entry in a frame of its own below the caller's.
__attribute__((noinline)) void RunInFrame(const std::function<void()>& Entry)
{
    Entry();
}

// Looks through the stack area below the caller's frame, as the last callee left it, for any needle;
// the first found, or none.
__attribute__((noinline)) std::string FindBelow(const std::vector<TNeedle>& Needles)
{
    uint8_t Area[ScanBytes]; // not filled: it holds what the entry point's frames left there
    __asm__ volatile("" : : "r"(Area) : "memory");
    const volatile uint8_t* Stack = Area;
    std::vector<uint8_t> Copy(ScanBytes);
    for (std::size_t Index = 0; Index < ScanBytes; ++Index)
        Copy[Index] = Stack[Index];
    for (std::size_t Which = 0; Which < Needles.size(); ++Which) {
        const TNeedle& Needle = Needles[Which];
        if (std::search(Copy.begin(), Copy.end(), Needle.begin(), Needle.end()) != Copy.end())
            return "needle " + std::to_string(Which) + " of " + std::to_string(Needles.size());
    }
    return {};
}

// Runs Entry and scans from a sibling frame, so that the scan sees the area Entry's callees used.
__attribute__((noinline)) std::string ResidueAfter(const std::function<void()>& Entry,
                                                   const std::vector<TNeedle>& Needles)
{
    RunInFrame(Entry);
    return FindBelow(Needles);
}

String S(const std::filesystem::path& Path)
{
    return Utf8ToString(Path.string());
}

struct TEntryCase
{
    const char* Name;
    std::function<void(const TTempDir&)> Run;
};

// Every way into the original format's cipher; the text is several batches of blocks and a short tail.
const std::string PlainText = std::string(5000, 'x') + "tail";

std::vector<TEntryCase> Format1Entries()
{
    return {
        {"EncryptToContainer",
         [](const TTempDir&) {
             TMemoryStream Source;
             Source.WriteBuffer(PlainText.data(), static_cast<int64_t>(PlainText.size()));
             Source.SetPosition(0);
             TMemoryStream Dest;
             EXPECT_EQ(EncryptToContainer(Source, StringToUtf8(Password), Dest, nullptr),
                       static_cast<int64_t>(PlainText.size()));
         }},
        {"DecryptFromContainer",
         [](const TTempDir& Dir) {
             const std::string Bytes = ReadFileBytes(Dir / "text.vyk");
             TMemoryStream Source;
             Source.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
             Source.SetPosition(0);
             TMemoryStream Plain;
             EXPECT_EQ(DecryptFromContainer(Source, StringToUtf8(Password), Plain, nullptr),
                       static_cast<int64_t>(PlainText.size()));
         }},
        {"EncryptFileToContainer",
         [](const TTempDir& Dir) {
             EXPECT_EQ(EncryptFileToContainer(S(Dir / "text.txt"), S(Dir / "again.vyk"), Password, nullptr),
                       static_cast<int64_t>(PlainText.size()));
         }},
        {"DecryptContainerToLines",
         [](const TTempDir& Dir) {
             TStringList Lines;
             EXPECT_EQ(DecryptContainerToLines(S(Dir / "text.vyk"), Password, Lines, nullptr),
                       static_cast<int64_t>(PlainText.size()));
         }},
        {"DecryptContainerToBytes",
         [](const TTempDir& Dir) {
             TMemoryStream Plain;
             TFileReport Report;
             EXPECT_EQ(DecryptContainerToBytes(S(Dir / "text.vyk"), Password, Plain, nullptr, Report),
                       static_cast<int64_t>(PlainText.size()));
         }},
        {"the streaming reader",
         [](const TTempDir& Dir) {
             const std::unique_ptr<TPlainReader> Reader = PlainReaderFor(S(Dir / "text.vyk"));
             TFileReport Report;
             ASSERT_EQ(Reader->Open(S(Dir / "text.vyk"), {Password, nullptr}, Report), fcNone);
             std::size_t Read = 0;
             for (std::span<const uint8_t> Piece; Reader->Next(Piece);)
                 Read += Piece.size();
             EXPECT_EQ(Read, PlainText.size());
         }},
    };
}

class StackResidue : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
#ifdef KELBRAXO_FAKE_STACK
        // AddressSanitizer keeps locals in frames and fake stacks of its own, away from the area scanned.
        GTEST_SKIP() << "the address sanitizer moves locals off the machine stack";
#endif
        if (GetParam() && !AesHardwareAvailable())
            GTEST_SKIP() << "no AES instructions";
        AesAllowHardware(GetParam());
        Dir.WriteFile("text.txt", PlainText);
        ASSERT_EQ(EncryptFileToContainer(S(Dir / "text.txt"), S(Dir / "text.vyk"), Password, nullptr),
                  static_cast<int64_t>(PlainText.size()));
    }
    void TearDown() override
    {
        AesAllowHardware(true);
    }

    TTempDir Dir;
};

TEST_P(StackResidue, NoRoundKeyAfterAnyOriginalFormatEntryPoint)
{
    const std::vector<TNeedle> Needles = Format1Needles();
    for (const TEntryCase& Case : Format1Entries()) {
        SCOPED_TRACE(Case.Name);
        const TTempDir& Folder = Dir;
        EXPECT_EQ(ResidueAfter([&] { Case.Run(Folder); }, Needles), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Cipher, StackResidue, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& Info) { return Info.param ? "hardware" : "table"; });

TEST(StackResidueFormat2, NoPasswordKeyAfterTheDerivation)
{
#ifdef KELBRAXO_FAKE_STACK
    GTEST_SKIP() << "the address sanitizer moves locals off the machine stack";
#endif
    ASSERT_TRUE(Format2Ready());
    const TFormat2Params Small{1, Format2::MemLimitMin};
    std::vector<TNeedle> Needles;
    const std::string Found = ResidueAfter(
        [&] {
            TFormat2Keys Keys(Password, Small);
            TFormat2Salt Salt{};
            const uint8_t* Key = Keys.ForWriting(Salt);
            ASSERT_NE(Key, nullptr);
            Needles.emplace_back(Key, Key + Format2::KeySize);
        },
        Needles);
    // The needle is only known once the derivation ran; the scan above then looked for it.
    ASSERT_EQ(Needles.size(), 1u);
    EXPECT_EQ(Found, "");
}

} // namespace
