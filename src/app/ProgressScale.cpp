/*
 * Restart derives shift, range and step from the size, and ValueFor scales positions by them.
 */
#include "app/ProgressScale.h"

#include <algorithm>
#include <climits>

bool TProgressScale::Restart(const TStream* Source, int64_t Size, int BarWidth)
{
    if (FStream == Source && FSize == Size)
        return false;
    *this = TProgressScale();
    FStream = Source;
    FSize = Size;
    // 6 GiB needs a shift of 2, giving a maximum of 1610612736.
    while ((Size >> FShift) > INT_MAX)
        ++FShift;
    FMaximum = static_cast<int>(Size >> FShift);
    FStep = std::max(1, FMaximum / std::max(1, BarWidth));
    return true;
}

std::optional<int> TProgressScale::ValueFor(int64_t Position)
{
    const int Value = static_cast<int>(std::clamp<int64_t>(Position >> FShift, 0, FMaximum));
    // The maximum passes whatever the step, so the bar can fill completely.
    if (FShown >= 0 && Value - FShown < FStep && Value != FMaximum)
        return std::nullopt;
    FShown = Value;
    return Value;
}
