#pragma once

#include <cstdint>

#include "crypto/FileReport.h"
#include "util/String.h"

// The one rule for whether a decryption proved its password, asked by everything that seals a text again
// or offers a password once more without a second typing. The second format proves it by its key check.
// The original format has only the zero fill of the block that holds the text's end: a wrong key turns
// each fill byte into zero once in 256 tries, so a fill of at least ProvingFill bytes is taken as proof
// (a false accept once in 2^32 tries at most), and only when no whole block follows the stated size,
// since such a body ends in blocks that nobody checks.

namespace Format1 {
constexpr int64_t ProvingFill = 4;
// The most bytes of a password that the key holds.
constexpr int64_t KeyBytes = 16;
} // namespace Format1

// Whether the original format's key holds Password whole (ppProven): at most 16 characters, all in
// Windows-1252; otherwise ppPasswordReplaced or ppPasswordCut.
TPasswordProof Format1PasswordFit(const String& Password);

// How far an original-format body whose fill decrypted to zeros proves Password: Stated plain bytes in
// a body of BodyInFile bytes.
TPasswordProof Format1Proof(int64_t Stated, int64_t BodyInFile, const String& Password);

// What a reader accepts beyond a well-formed container of either format.
struct TReadPolicy
{
    bool OnlyFormat2 = false;           // refuse the original format, which detects no change (fcOriginalFormat)
    bool AllowReplacedPassword = false; // read the original format with a password whose characters it lacks
};

// Why an original-format container may not be read with Password under Policy; fcNone when it may. A
// password outside Windows-1252 would open it with '?' in place of those characters, so a file forged
// under a key of question marks would open for any such password: only on request.
TFileCause Format1ReadingRefusal(const String& Password, const TReadPolicy& Policy);
