#pragma once

#include <ostream>

#include "crypto/ProgressProc.h"

class TContainerReader;

enum TStreamOutcome {
    soDone,
    soReadFailed,  // the container could not be read to its end (it changed while it was read)
    soWriteFailed, // standard output took not all of it
    soInterrupted, // a stop was requested between two pieces
};

// The plain bytes of an opened container, exactly as they were encrypted, piece by piece into Out.
TStreamOutcome StreamPlainBytes(TContainerReader& Reader, std::ostream& Out, const TProgressProc& Progress);

// The text of an opened container as UTF-8 with LF line ends, piece by piece into Out. A text whose
// encoding shows only at its end is read twice: once to decide, once to convert. Progress follows the
// pass that writes. Trusted, when above 0, is how many bytes from the start are known to be intact: only
// they decide the encoding, so that a damaged end cannot turn UTF-8 text into Windows-1252.
TStreamOutcome StreamText(TContainerReader& Reader, std::ostream& Out, const TProgressProc& Progress,
                          int64_t Trusted = 0);
