/*
 * Drives a progress line through a whole source in 16-byte steps and reads back from the captured
 * output which percents it drew. The stream stub supplies a size and a position and counts the
 * size queries, so the test can tell how often the line asks. The line's destructor takes part as
 * well: it erases what was drawn, and writes nothing if nothing was drawn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "cli/ProgressLine.h"
#include "util/Stream.h"

namespace {

// A stream that only reports a size and a position, as the engine's source does between blocks.
class TPositionOnlyStream : public TStream
{
public:
    explicit TPositionOnlyStream(int64_t Size) : FSize(Size) {}
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override
    {
        if (Origin == soBeginning)
            FPosition = Offset;
        else if (Origin == soCurrent)
            FPosition += Offset;
        else
            FPosition = FSize + Offset;
        return FPosition;
    }
    int64_t GetSize() override
    {
        ++SizeCalls;
        return FSize;
    }
    void SetSize(int64_t) override {}

    int SizeCalls = 0;

private:
    int64_t FSize;
    int64_t FPosition = 0;
};

std::vector<int> DrawnPercents(const std::string& Output)
{
    std::vector<int> Percents;
    std::istringstream In(Output);
    std::string Piece;
    // Carriage returns part the redraws from one another. The closing erase sequence has no
    // percent sign at its end, so it is passed over.
    while (std::getline(In, Piece, '\r')) {
        auto Colon = Piece.rfind(": ");
        if (Colon != std::string::npos && !Piece.empty() && Piece.back() == '%')
            Percents.push_back(std::stoi(Piece.substr(Colon + 2)));
    }
    return Percents;
}

TEST(ProgressLine, DrawsOncePerPercentNotPerBlock)
{
    for (int64_t Size : {int64_t{16 * 1000}, int64_t{16 * 12345 + 7}, int64_t{8 * 1024 * 1024}}) {
        SCOPED_TRACE(Size);
        std::ostringstream Out;
        TPositionOnlyStream Source(Size);
        {
            TProgressLine Line(Out, "big.txt");
            TProgressProc Proc = Line.Proc();
            // For 16 * 12345 + 7 bytes the last position is 197520 of 197527, which rounds down to
            // 99 percent; that is why the last percent below may be 99 instead of 100.
            for (int64_t Position = 16; Position <= Size; Position += 16) {
                Source.SetPosition(Position);
                Proc(Source);
            }
        }
        std::vector<int> Percents = DrawnPercents(Out.str());
        ASSERT_FALSE(Percents.empty());
        EXPECT_TRUE(std::is_sorted(Percents.begin(), Percents.end()));
        EXPECT_EQ(std::adjacent_find(Percents.begin(), Percents.end()), Percents.end()) << "a percent drawn twice";
        EXPECT_LE(Percents.size(), 101u);
        EXPECT_GE(Percents.back(), 99);
        // Even the smallest size makes 1000 calls, yet the size may be asked for only once.
        EXPECT_EQ(Source.SizeCalls, 1);
        EXPECT_NE(Out.str().find("big.txt: "), std::string::npos);
        // The line is erased at the end, so that a following message starts clean.
        EXPECT_TRUE(Out.str().ends_with("\r\x1b[K"));
    }
}

TEST(ProgressLine, NothingDrawnLeavesNothingToErase)
{
    std::ostringstream Out;
    {
        TProgressLine Line(Out, "small.txt");
    }
    EXPECT_EQ(Out.str(), "");
}

} // namespace
