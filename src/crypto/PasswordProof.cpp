/*
 * Decides from sizes and characters alone, without decrypting, what the original format can prove
 * about a password and whether it may be read.
 */
#include "crypto/PasswordProof.h"

#include "crypto/ContainerFormat.h"
#include "util/AnsiCodePage.h"

TPasswordProof Format1PasswordFit(const String& Password)
{
    // Tested before the length: 20 characters with one outside the code page count as replaced,
    // not as cut.
    if (!PasswordFitsAnsiCodePage(Password))
        return ppPasswordReplaced;
    return static_cast<int64_t>(Password.size()) > Format1::KeyBytes ? ppPasswordCut : ppProven;
}

TPasswordProof Format1Proof(int64_t Stated, int64_t BodyInFile, const String& Password)
{
    if (Stated <= 0)
        return ppNone;
    if (BodyInFile > Format1::BodySize(Stated))
        return ppExtraBlocks;
    if (Format1::BodySize(Stated) - Stated < Format1::ProvingFill)
        return ppShortFill;
    return Format1PasswordFit(Password);
}

TFileCause Format1ReadingRefusal(const String& Password, const TReadPolicy& Policy)
{
    if (Policy.OnlyFormat2)
        return fcOriginalFormat;
    if (!Policy.AllowReplacedPassword && !PasswordFitsAnsiCodePage(Password))
        return fcPasswordNotInCodePage;
    return fcNone;
}
