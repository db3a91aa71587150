/*
 * Cuts, trims, searches and joins short strings, keeping no state between calls, so the routines
 * can be called in any order. Results come back as new strings or positions; only the splitter
 * writes into an object of the caller, its list. The blank test and the number cleaner share one
 * definition of a blank, and both extension overloads run the same template, so neither pair can
 * drift apart.
 */
#include "util/Utils.h"

#include "util/StringList.h"

namespace {

constexpr char16_t Bar = u'|';

template <typename TText> TText ReplaceExtension(const TText& Path, const TText& Ext)
{
    const auto Delimiter = Path.rfind('/');
    const auto NameStart = Delimiter == TText::npos ? 0 : Delimiter + 1;
    const auto Dot = Path.rfind('.');
    // A dot before the name belongs to a folder: in "/a.b/c" the dot is at 2 and the name starts
    // at 5, so Ext is appended.
    if (Dot == TText::npos || Dot < NameStart)
        return Path + Ext;
    return Path.substr(0, Dot) + Ext;
}

} // namespace

bool IsBlankOrControl(char16_t C)
{
    return C <= u' ';
}

bool IsBlank(const String& S)
{
    for (char16_t C : S)
        if (!IsBlankOrControl(C))
            return false;
    return true;
}

String TextBeforeBar(const String& S)
{
    const auto At = S.find(Bar);
    return At == String::npos ? S : S.substr(0, At);
}

String TextAfterBar(const String& S)
{
    const auto At = S.find(Bar);
    return At == String::npos ? String() : S.substr(At + 1);
}

String CleanIntegerText(const String& S)
{
    std::size_t First = 0;
    std::size_t Last = S.size();
    while (First < Last && IsBlankOrControl(S[First]))
        ++First;
    while (Last > First && IsBlankOrControl(S[Last - 1]))
        --Last;

    String Result;
    for (std::size_t I = First; I < Last; ++I) {
        const char16_t C = S[I];
        // A sign counts only while Result is empty, so "--5" gives "-5".
        if (C >= u'0' && C <= u'9')
            Result += C;
        else if ((C == u'+' || C == u'-') && Result.empty())
            Result += C;
    }
    if (Result.empty() || Result == u"+" || Result == u"-")
        return u"0";
    return Result;
}

void SplitText(const String& S, const String& Separator, TStringList& List)
{
    List.Clear();
    std::size_t From = 0;
    // An empty separator would be found at From again and again without moving it, and the loop
    // would never end.
    if (!Separator.empty()) {
        for (auto At = S.find(Separator, From); At != String::npos; At = S.find(Separator, From)) {
            List.Add(S.substr(From, At - From));
            From = At + Separator.size();
        }
    }
    if (From < S.size())
        List.Add(S.substr(From));
}

int PosFrom(int Start, const String& S, const String& Sub)
{
    if (Sub.empty())
        return 0;
    // Compared before the cast, since a negative Start would turn into a huge offset.
    const std::size_t From = Start > 1 ? static_cast<std::size_t>(Start) - 1 : 0;
    if (From >= S.size())
        return 0;
    const auto At = S.find(Sub, From);
    return At == String::npos ? 0 : static_cast<int>(At) + 1;
}

String AddTrailingBackslash(const String& S)
{
    if (!S.empty() && S.back() == u'\\')
        return S;
    return S + u'\\';
}

String ChangeFileExt(const String& Path, const String& Ext)
{
    return ReplaceExtension(Path, Ext);
}

std::string ChangeFileExt(const std::string& Path, const std::string& Ext)
{
    return ReplaceExtension(Path, Ext);
}
