/*
 * Picks the reader that suits a container and drives it from opening to the last piece, handing
 * the text to a sink. ReadContainerToSink opens the reader and leaves the loop to ReadToSink, then
 * turns any cause or exception into a result below 0.
 */
#include "crypto/PlainReader.h"

#include <new>

#include "crypto/Container.h"
#include "crypto/ContainerCauses.h"
#include "crypto/Format1Reader.h"
#include "crypto/Format2Reader.h"
#include "platform/files/FileSystem.h"
#include "platform/keystate/KeyState.h"

std::unique_ptr<TPlainReader> PlainReaderFor(const String& Path)
{
    const std::filesystem::path Container = PathFromString(Path);
    // Only a regular file is looked into: a FIFO would block, and the original's reader names the rest.
    if (GetFileStatus(Container).Kind == fkRegular && ContainerFormatOfFile(Container) == 2)
        return std::make_unique<TFormat2Reader>();
    return std::make_unique<TFormat1Reader>();
}

TFileCause ReadToSink(TPlainReader& Reader, const TPlainSink& Sink)
{
    const TKeyStateSource& KeyState = CurrentKeyStateSource();
    int64_t Done = 0;
    for (std::span<const uint8_t> Piece; Reader.Next(Piece);) {
        if (!Sink(Piece.data(), Piece.size()))
            return fcIoError;
        Done += static_cast<int64_t>(Piece.size());
        // Escape counts only while text is still due: once Done reaches PlainSize, the reading is
        // complete and is not aborted.
        if (Done < Reader.PlainSize() && KeyState && KeyState(VK_ESCAPE))
            return fcAborted;
    }
    // Next gives false both at the end and on a failed read; only Failed tells them apart.
    return Reader.Failed() ? Reader.FailCause() : fcNone;
}

int64_t ReadContainerToSink(TPlainReader& Reader, const String& Path, const TReaderKey& Key, const TPlainSink& Sink,
                            const TProgressProc& Progress, TFileReport& Report, const TReadPolicy& Policy)
{
    Report = TFileReport();
    if (const auto Refused = RefuseSource(GetFileStatus(PathFromString(Path)), Report))
        return *Refused;
    // A container refused once it was open, or a file that could not be opened or read.
    const auto Failure = [&Report](TFileCause Cause, bool Opened) {
        // An I/O error gives vykErrException even on an open container; other causes give
        // vykErrTransform once it was open.
        return Refuse(Report, Cause, Opened && Cause != fcIoError ? vykErrTransform : vykErrException);
    };
    try {
        // Any cause ends the reading here, even fcWrongPassword, after which a reader could still
        // give pieces.
        if (const TFileCause Cause = Reader.Open(Path, Key, Report, Policy); Cause != fcNone)
            return Failure(Cause, Reader.Status().Kind == fkRegular);
        Reader.SetProgress(Progress);
        if (const TFileCause Cause = ReadToSink(Reader, Sink); Cause != fcNone)
            return Failure(Cause, true);
        return Reader.PlainSize();
    } catch (const std::bad_alloc&) {
        return Failure(fcNoMemory, false);
    } catch (...) {
        return Failure(fcIoError, false);
    }
}
