// The secret-bytes holder: bytes cut off or handed back are wiped, and bytes a reader is done with are
// given back once and never touched again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "util/SecretBytes.h"

namespace {

// Large enough that whole pages lie inside it, whatever its alignment.
constexpr std::size_t Size = 64 * 1024;

TSecretBytes Filled()
{
    TSecretBytes Bytes(Size);
    std::iota(Bytes.Data(), Bytes.Data() + Size, uint8_t{1});
    return Bytes;
}

bool AllZero(const uint8_t* Begin, const uint8_t* End)
{
    return std::all_of(Begin, End, [](uint8_t Byte) { return Byte == 0; });
}

TEST(SecretBytes, BytesBeforeTheReleasedEndReadAsZerosAndTheRestStays)
{
    struct TCase
    {
        const char* Name;
        std::size_t First;
        std::size_t Second; // a later release, shorter or longer
    };
    const TCase Cases[] = {
        {"one release", 20000, 0},
        {"a shorter one after it changes nothing", 20000, 100},
        {"a longer one goes on from the first", 20000, 40000},
        {"beyond the size stops at the size", 20000, 2 * Size},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TSecretBytes Bytes = Filled();
        Bytes.ReleaseBefore(Case.First);
        Bytes.ReleaseBefore(Case.Second);
        const std::size_t End = std::min(Size, std::max(Case.First, Case.Second));
        EXPECT_TRUE(AllZero(Bytes.Data(), Bytes.Data() + End));
        for (std::size_t Index = End; Index < Size; ++Index)
            ASSERT_EQ(Bytes.Data()[Index], static_cast<uint8_t>(Index + 1)) << Index;
        EXPECT_EQ(Bytes.Size(), Size);
    }
}

TEST(SecretBytes, ShrinkingWipesTheCutBytesAlsoAfterARelease)
{
    TSecretBytes Bytes = Filled();
    Bytes.ReleaseBefore(1000);
    const uint8_t* Data = Bytes.Data();
    Bytes.Resize(30000);
    // The cut bytes are still in the holder's own memory, as its room.
    EXPECT_TRUE(AllZero(Data + 30000, Data + Size));
    Bytes.Resize(500);
    EXPECT_TRUE(AllZero(Data, Data + 30000));
    // Growing again within the room and shrinking wipes the bytes taken in.
    Bytes.Resize(2000);
    std::fill(Bytes.Data(), Bytes.Data() + 2000, uint8_t{7});
    Bytes.Resize(0);
    EXPECT_TRUE(AllZero(Data, Data + 2000));
}

TEST(SecretBytes, MovingHandsTheBytesOnWhole)
{
    TSecretBytes Bytes = Filled();
    Bytes.ReleaseBefore(100);
    TSecretBytes Taken(std::move(Bytes));
    EXPECT_EQ(Bytes.Size(), 0u);
    EXPECT_EQ(Bytes.Data(), nullptr);
    ASSERT_EQ(Taken.Size(), Size);
    EXPECT_TRUE(AllZero(Taken.Data(), Taken.Data() + 100));
    EXPECT_EQ(Taken.Data()[100], static_cast<uint8_t>(101));
    // Growing moves the bytes into new room; the released ones come along as zeros.
    Taken.Reserve(2 * Size);
    EXPECT_TRUE(AllZero(Taken.Data(), Taken.Data() + 100));
    EXPECT_EQ(Taken.Data()[Size - 1], static_cast<uint8_t>(Size));
}

} // namespace
