#include "cli/DecryptStream.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "cli/TextOutput.h"
#include "crypto/ContainerReader.h"
#include "platform/terminal/Signals.h"

namespace {

// Runs Take on each piece until the end, a stop request, or Take's refusal.
template <typename TTake> TStreamOutcome EachPiece(TContainerReader& Reader, TTake Take)
{
    for (std::span<const uint8_t> Piece; Reader.Next(Piece);) {
        if (!Take(Piece))
            return soWriteFailed;
        if (InterruptRequested())
            return soInterrupted;
    }
    return Reader.Failed() ? soReadFailed : soDone;
}

TTextDecoding DecideEncoding(TContainerReader& Reader, int64_t Trusted, TStreamOutcome& Outcome)
{
    TTextEncodingScan Scan;
    Outcome = soDone;
    int64_t Left = Trusted > 0 ? Trusted : INT64_MAX;
    for (std::span<const uint8_t> Piece; Left > 0 && !Scan.Decided() && Reader.Next(Piece);) {
        Piece = Piece.first(static_cast<size_t>(std::min<int64_t>(Left, static_cast<int64_t>(Piece.size()))));
        Left -= static_cast<int64_t>(Piece.size());
        Scan.Add(Piece);
        if (InterruptRequested()) {
            Outcome = soInterrupted;
            break;
        }
    }
    if (Reader.Failed())
        Outcome = soReadFailed;
    return Scan.Result(Trusted > 0 && Trusted < Reader.PlainSize());
}

} // namespace

TStreamOutcome StreamPlainBytes(TContainerReader& Reader, std::ostream& Out, const TProgressProc& Progress)
{
    Reader.Rewind();
    Reader.SetProgress(Progress);
    const TStreamOutcome Outcome = EachPiece(Reader, [&Out](std::span<const uint8_t> Piece) {
        Out.write(reinterpret_cast<const char*>(Piece.data()), static_cast<std::streamsize>(Piece.size()));
        return Out.good();
    });
    Out.flush();
    return Outcome == soDone && !Out.good() ? soWriteFailed : Outcome;
}

TStreamOutcome StreamText(TContainerReader& Reader, std::ostream& Out, const TProgressProc& Progress, int64_t Trusted)
{
    Reader.Rewind();
    Reader.SetProgress(nullptr);
    TStreamOutcome Outcome = soDone;
    const TTextDecoding Encoding = DecideEncoding(Reader, Trusted, Outcome);
    if (Outcome != soDone)
        return Outcome;

    Reader.Rewind();
    Reader.SetProgress(Progress);
    TTextWriter Writer(Out, Encoding);
    Outcome = EachPiece(Reader, [&Writer](std::span<const uint8_t> Piece) { return Writer.Add(Piece); });
    if (Outcome != soDone)
        return Outcome;
    return Writer.Finish() ? soDone : soWriteFailed;
}
