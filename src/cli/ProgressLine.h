#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "crypto/ProgressProc.h"

// Files at least this large get a progress line (when standard error is a terminal).
inline constexpr int64_t ProgressMinimumBytes = 8 * 1024 * 1024;

// One self-overwriting "NAME: NN%" line. The engine reports after every 16-byte block, so Update
// does a single comparison until the next whole percent is reached and draws only then.
class TProgressLine
{
public:
    TProgressLine(std::ostream& Out, std::string Label);
    ~TProgressLine();
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    void Update(int64_t Position, int64_t Size);
    // Removes the line, so that messages that follow start on a clean line.
    void Finish();

    // A callback for the container operations; valid while this object lives.
    TProgressProc Proc();

private:
    std::ostream& FOut;
    std::string FLabel;
    int64_t FSize = -1;
    int64_t FNextPosition = 0;
    int FShownPercent = -1;
};
