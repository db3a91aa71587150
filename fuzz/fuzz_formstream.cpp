// Feeds arbitrary bytes to the reader of the form-stored control table. A value that reads must
// write back to bytes that read as the same lines.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formmanager/stream/FormStream.h"
#include "util/StringList.h"

namespace {

bool HasSurrogate(const String& Line)
{
    for (char16_t Unit : Line) {
        if (Unit >= 0xD800 && Unit <= 0xDFFF)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    TStringList Lines;
    std::size_t Pos = 0;
    if (ReadStringListValue(std::span<const std::uint8_t>(Data, Size), Pos, Lines) != TFormStreamError::feNone)
        return 0;
    if (Pos > Size)
        std::abort();

    TFormBytes Out;
    WriteStringListValue(Out, Lines);
    TStringList Again;
    std::size_t AgainPos = 0;
    if (ReadStringListValue(Out, AgainPos, Again) != TFormStreamError::feNone || AgainPos != Out.size() ||
        Again.Count() != Lines.Count())
        std::abort();
    // Unpaired surrogates cannot pass through the UTF-8 form; everything else must come back unchanged.
    for (int I = 0; I < Lines.Count(); ++I) {
        if (!HasSurrogate(Lines[I]) && Again[I] != Lines[I])
            std::abort();
    }
    return 0;
}
