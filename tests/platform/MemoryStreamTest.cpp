#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "FreedBlocks.h"
#include "platform/files/MemoryStream.h"
#include "util/StringList.h"

namespace {

// Plain text as a decryption leaves it in the stream; no zeros, so that a wiped byte shows.
std::vector<uint8_t> Secret(std::size_t Size)
{
    std::vector<uint8_t> Bytes(Size);
    for (std::size_t I = 0; I < Size; ++I)
        Bytes[I] = static_cast<uint8_t>('a' + I % 26);
    return Bytes;
}

// Writes at the current position, so a second call appends: 1 << 20 bytes after the first 100 make
// 1,048,676.
void WriteSecret(TMemoryStream& Stream, std::size_t Size)
{
    const std::vector<uint8_t> Bytes = Secret(Size);
    Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
}

// The stream's text, its start and end overwritten, taken over by a list of lines.
void TakeIntoLines(TMemoryStream& Stream, const std::string& Start, const std::string& End = {})
{
    Stream.SetPosition(0);
    Stream.WriteBuffer(Start.data(), static_cast<int64_t>(Start.size()));
    // End goes after the last byte. A lone \xE4 there is not valid UTF-8, which is what makes the
    // text count as Windows-1252.
    Stream.Seek(0, soEnd);
    Stream.WriteBuffer(End.data(), static_cast<int64_t>(End.size()));
    Stream.SetPosition(0);
    TStringList Lines;
    TakeFromStream(Stream, Lines);
    // The letters form no line break in either reading, as single bytes or as UTF-16 pairs.
    ASSERT_EQ(Lines.Count(), 1);
}

struct TFreeCase
{
    const char* Name;
    std::size_t Written;
    // Does what makes the stream give back the memory it held at the start.
    std::function<void(TMemoryStream& Stream)> Free;
};

TEST(MemoryStreamTest, WipesEveryBlockItGivesBack)
{
    const TFreeCase Cases[] = {
        {"growth past its room", 100, [](TMemoryStream& S) { WriteSecret(S, 1 << 20); }},
        {"room reserved after the text", 100, [](TMemoryStream& S) { S.SetCapacity(1 << 20); }},
        {"clear", 100, [](TMemoryStream& S) { S.Clear(); }},
        {"cut short, then cleared", 5000,
         [](TMemoryStream& S) {
             // Only 3 bytes still count as content, but the other 4,997 have to be wiped as well.
             S.SetSize(3);
             S.Clear();
         }},
        {"assigned another stream", 100,
         [](TMemoryStream& S) {
             TMemoryStream Other;
             WriteSecret(Other, 10);
             S = std::move(Other);
         }},
        {"moved into a stream that ends, cut short before", 300,
         [](TMemoryStream& S) {
             S.SetSize(20);
             // Ending takes the block over and frees it at the end of this scope.
             TMemoryStream Ending = std::move(S);
         }},
        {"released and dropped", 100, [](TMemoryStream& S) { (void)S.ReleaseMemory(); }},
        {"taken by a list as UTF-8 text", 100, [](TMemoryStream& S) { TakeIntoLines(S, ""); }},
        {"taken by a list as Windows-1252 text", 100, [](TMemoryStream& S) { TakeIntoLines(S, "", "\xE4"); }},
        {"taken by a list as UTF-16 text", 100, [](TMemoryStream& S) { TakeIntoLines(S, "\xFF\xFE"); }},
    };
    for (const TFreeCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TMemoryStream Stream;
        WriteSecret(Stream, Case.Written);
        // Set up before the block is freed, and over the full length written, not the size left
        // after a cut.
        const TFreedBlockWatch Watch(Stream.Memory(), Case.Written);
        Case.Free(Stream);
        EXPECT_TRUE(Watch.Freed());
        EXPECT_TRUE(Watch.FreedWiped());
    }
}

TEST(MemoryStreamTest, KeepsItsBytesAcrossGrowthAndCuts)
{
    TMemoryStream Stream;
    WriteSecret(Stream, 40);
    Stream.SetSize(10);
    // Growing again must give zeros at 10 and 11, not the old 'k' and 'l'.
    Stream.SetSize(12);
    // Past the end at 12: the write fills 12 to 19 with zeros and ends at 23.
    Stream.SetPosition(20);
    const uint8_t Tail[3] = {'x', 'y', 'z'};
    Stream.WriteBuffer(Tail, 3);
    Stream.SetCapacity(1 << 16);

    std::vector<uint8_t> Expected = Secret(10);
    Expected.resize(20, 0);
    Expected.insert(Expected.end(), Tail, Tail + 3);
    ASSERT_EQ(Stream.GetSize(), 23);
    EXPECT_EQ(std::vector<uint8_t>(Stream.Memory(), Stream.Memory() + 23), Expected);

    const TSecretBytes Released = Stream.ReleaseMemory();
    EXPECT_EQ(std::vector<uint8_t>(Released.Data(), Released.Data() + Released.Size()), Expected);
    EXPECT_EQ(Stream.GetSize(), 0);
    EXPECT_EQ(Stream.GetPosition(), 0);
}

// The kernel's count of this process's locked memory, in KiB.
int64_t LockedKiB()
{
    std::ifstream Status("/proc/self/status");
    for (std::string Line; std::getline(Status, Line);)
        if (Line.rfind("VmLck:", 0) == 0)
            return std::stoll(Line.substr(6));
    return -1;
}

// Secret bytes stay out of swap while they live, where the system allows locking memory at all.
TEST(MemoryStreamTest, KeepsItsSecretPagesOutOfSwap)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer makes locking memory a no-op";
#endif
    rlimit Limit{};
    if (getrlimit(RLIMIT_MEMLOCK, &Limit) != 0 || (Limit.rlim_cur != RLIM_INFINITY && Limit.rlim_cur < (1u << 20)))
        GTEST_SKIP() << "this system allows too little locked memory";
    const int64_t Before = LockedKiB();
    {
        TMemoryStream Stream;
        WriteSecret(Stream, 256 * 1024);
        EXPECT_GE(LockedKiB(), Before + 200);
    }
    EXPECT_LE(LockedKiB(), Before + 8);
}

} // namespace
