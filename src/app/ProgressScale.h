#pragma once

#include <cstdint>
#include <optional>

class TStream;

// Maps a stream's position onto a progress bar's 32-bit range (sizes beyond it are scaled down by whole
// bits) and tells when the bar would move by at least a pixel, so that a callback after every block
// touches the bar only when its picture changes.
class TProgressScale
{
public:
    // True when Source or its size differs from the last call's: the bar then needs Maximum() as its
    // range, and the next value is always shown.
    bool Restart(const TStream* Source, int64_t Size, int BarWidth);
    int Maximum() const { return FMaximum; }
    // The bar's value for Position, or nothing when the bar would not visibly move.
    std::optional<int> ValueFor(int64_t Position);

private:
    const TStream* FStream = nullptr;
    int64_t FSize = -1;
    int FShift = 0;
    int FMaximum = 0;
    int FStep = 1; // one pixel's worth of range
    int FShown = -1;
};
