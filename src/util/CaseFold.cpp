// Case folding from ICU rather than a table of our own: Unicode's simple folding covers every script and
// follows each Unicode version, where hand-written ranges had already missed letters and invented others.

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "util/Utils.h"

char16_t FoldCase(char16_t C)
{
    if (U16_IS_SURROGATE(C))
        return C;
    // Simple folding keeps a character of the Basic Multilingual Plane inside it.
    return static_cast<char16_t>(u_foldCase(C, U_FOLD_CASE_DEFAULT));
}

String FoldCase(const String& S)
{
    String Folded;
    Folded.reserve(S.size());
    for (size_t Index = 0; Index < S.size();) {
        UChar32 Code = 0;
        U16_NEXT(S.data(), Index, S.size(), Code); // a lone surrogate comes as itself and folds to itself
        const UChar32 Small = u_foldCase(Code, U_FOLD_CASE_DEFAULT);
        if (U_IS_BMP(Small)) {
            Folded.push_back(static_cast<char16_t>(Small));
        } else {
            Folded.push_back(U16_LEAD(Small));
            Folded.push_back(U16_TRAIL(Small));
        }
    }
    return Folded;
}

bool SameTextIgnoringCase(const String& A, const String& B)
{
    return A.size() == B.size() && FoldCase(A) == FoldCase(B);
}
