/*
 * Moves the plain bytes of an opened container from its reader to an output stream, either
 * unchanged or as converted text. Each function rewinds the reader first, so a scan and a write
 * can follow each other on the same one. For text, ScanText must run before WriteText, which needs
 * the encoding it found. Progress is set for the pass and cleared after it.
 */
#include "cli/DecryptStream.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "crypto/PlainReader.h"
#include "platform/terminal/Signals.h"

namespace {

// Runs Take on each piece until the end, a stop request, or Take's refusal.
template <typename TTake> TStreamOutcome EachPiece(TPlainReader& Reader, TTake Take)
{
    for (std::span<const uint8_t> Piece; Reader.Next(Piece);) {
        if (!Take(Piece))
            return soWriteFailed;
        if (InterruptRequested())
            return soInterrupted;
    }
    // Next gives false both at the end and on an error; only Failed tells them apart.
    return Reader.Failed() ? soReadFailed : soDone;
}

} // namespace

TStreamOutcome StreamPlainBytes(TPlainReader& Reader, std::ostream& Out, const TProgressProc& Progress, bool& Wrote)
{
    Reader.Rewind();
    Reader.SetProgress(Progress);
    const TStreamOutcome Outcome = EachPiece(Reader, [&Out, &Wrote](std::span<const uint8_t> Piece) {
        // Set before the write, because a write that fails may still have put out a part. It is
        // never reset here, so the caller must start it at false.
        Wrote = true;
        Out.write(reinterpret_cast<const char*>(Piece.data()), static_cast<std::streamsize>(Piece.size()));
        return Out.good();
    });
    Reader.SetProgress(nullptr);
    Out.flush();
    // A failed flush turns only soDone into a write failure; an earlier outcome is kept.
    return Outcome == soDone && !Out.good() ? soWriteFailed : Outcome;
}

TStreamOutcome ScanText(TPlainReader& Reader, const TProgressProc& Progress, int64_t Trusted, TTextDecoding& Encoding)
{
    Reader.Rewind();
    Reader.SetProgress(Progress);
    TTextEncodingScan Scan;
    TStreamOutcome Outcome = soDone;
    const bool ToTheEnd = Reader.Verifies();
    int64_t Left = Trusted > 0 ? Trusted : INT64_MAX;
    for (std::span<const uint8_t> Piece; (ToTheEnd || (Left > 0 && !Scan.Decided())) && Reader.Next(Piece);) {
        // With Trusted at 100 and pieces of 64 bytes, the scan gets 64, then 36, then nothing,
        // while a verifying reader is still read on.
        Piece = Piece.first(static_cast<size_t>(std::min<int64_t>(Left, static_cast<int64_t>(Piece.size()))));
        Left -= static_cast<int64_t>(Piece.size());
        if (!Scan.Decided())
            Scan.Add(Piece);
        if (InterruptRequested()) {
            Outcome = soInterrupted;
            break;
        }
    }
    Reader.SetProgress(nullptr);
    // A read failure replaces even an interruption noted in the loop.
    if (Reader.Failed())
        Outcome = soReadFailed;
    Encoding = Scan.Result(Trusted > 0 && Trusted < Reader.PlainSize());
    return Outcome;
}

TStreamOutcome WriteText(TPlainReader& Reader, std::ostream& Out, const TTextDecoding& Encoding,
                         const TProgressProc& Progress, bool& Wrote)
{
    Reader.Rewind();
    Reader.SetProgress(Progress);
    TTextWriter Writer(Out, Encoding);
    const TStreamOutcome Outcome = EachPiece(Reader, [&Writer, &Wrote](std::span<const uint8_t> Piece) {
        Wrote = true;
        return Writer.Add(Piece);
    });
    Reader.SetProgress(nullptr);
    if (Outcome != soDone)
        return Outcome;
    return Writer.Finish() ? soDone : soWriteFailed;
}
