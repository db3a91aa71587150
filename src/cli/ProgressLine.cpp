#include "cli/ProgressLine.h"

#include "util/Stream.h"

TProgressLine::TProgressLine(std::ostream& Out, std::string Label) : FOut(Out), FLabel(std::move(Label)) {}

TProgressLine::~TProgressLine()
{
    Finish();
}

void TProgressLine::Update(int64_t Position, int64_t Size)
{
    if (Position < FNextPosition || Size <= 0)
        return;
    int Percent = Position >= Size ? 100 : static_cast<int>(Position * 100 / Size);
    // First position that shows the next percent: ceil((Percent + 1) * Size / 100).
    FNextPosition = Percent >= 100 ? INT64_MAX : ((Percent + 1) * Size + 99) / 100;
    if (Percent == FShownPercent)
        return;
    FShownPercent = Percent;
    FOut << ("\r" + FLabel + ": " + std::to_string(Percent) + "%") << std::flush;
}

void TProgressLine::Finish()
{
    if (FShownPercent < 0)
        return;
    FShownPercent = -1;
    FNextPosition = 0;
    // Carriage return and erase to the end of the line.
    FOut << "\r\x1b[K" << std::flush;
}

TProgressProc TProgressLine::Proc()
{
    return [this](TStream& Source) {
        // The size of the stream being read does not change during one operation.
        if (FSize < 0)
            FSize = Source.GetSize();
        Update(Source.GetPosition(), FSize);
        return true;
    };
}
