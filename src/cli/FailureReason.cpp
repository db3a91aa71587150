#include "cli/FailureReason.h"

#include "crypto/Container.h"

namespace {

struct TReasonRow
{
    int64_t Result;
    TCliCommand Command; // ccNone: either direction
    const char* Reason;
};

constexpr TReasonRow ReasonTable[] = {
    {vykErrNoSource, ccNone, "not found"},
    {vykErrMagic, ccNone, "not a container"},
    {vykErrTag, ccNone, "unknown container tag"},
    {vykErrTransform, ccDecrypt, "damaged body (not whole 16-byte blocks)"},
    {vykErrTransform, ccEncrypt, "cannot read or write (the file changed or the disk failed while encrypting)"},
    {vykErrException, ccDecrypt, "cannot read or write (no access, in use, or too large)"},
    {vykErrException, ccEncrypt, "cannot read or write (no access, in use, disk full, or too large)"},
    {0, ccEncrypt, "empty file (nothing to encrypt; the text file is kept)"},
    {0, ccDecrypt, "empty container (no text)"},
};

} // namespace

std::string FailureReason(TCliCommand Command, int64_t Result)
{
    for (const TReasonRow& Row : ReasonTable)
        if (Row.Result == Result && (Row.Command == ccNone || Row.Command == Command))
            return Row.Reason;
    if (Result < 0)
        return "damaged header (negative size " + std::to_string(Result) + ")";
    return "failed (result " + std::to_string(Result) + ")";
}
