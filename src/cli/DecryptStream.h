#pragma once

#include <cstdint>
#include <ostream>

#include "cli/TextOutput.h"
#include "crypto/ProgressProc.h"

class TPlainReader;

enum TStreamOutcome {
    soDone,
    soReadFailed,  // the container could not be read to its end (Reader.FailCause() says why)
    soWriteFailed, // standard output took not all of it
    soInterrupted, // a stop was requested between two pieces
};

// The plain bytes of an opened container, exactly as they were encrypted, piece by piece into Out.
// Wrote tells whether any of them went out.
TStreamOutcome StreamPlainBytes(TPlainReader& Reader, std::ostream& Out, const TProgressProc& Progress, bool& Wrote);

// The text of an opened container as UTF-8 with LF line ends, piece by piece into Out, in two passes:
// ScanText decides the encoding, WriteText converts. The scan stops once the encoding is decided, but
// reads a reader that verifies to its end, so that a damaged container writes no line. Trusted, when
// above 0, is how many bytes from the start are known to be intact: only they decide the encoding, so
// that a damaged end cannot turn UTF-8 text into Windows-1252.
TStreamOutcome ScanText(TPlainReader& Reader, const TProgressProc& Progress, int64_t Trusted, TTextDecoding& Encoding);
TStreamOutcome WriteText(TPlainReader& Reader, std::ostream& Out, const TTextDecoding& Encoding,
                         const TProgressProc& Progress, bool& Wrote);
