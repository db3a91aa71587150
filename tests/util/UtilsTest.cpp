/*
 * Checks small text helpers against tables of inputs and expected results: splitting at a bar or a
 * separator, cleaning up typed integers, searching from a position, adding a backslash, testing
 * for blank text and folding case. Each table is run in a loop that names the current case in the
 * failure message. The cases are independent, except that the SplitText test reuses one list on
 * purpose.
 */
#include <gtest/gtest.h>

#include <vector>

#include "util/StringList.h"
#include "util/Utils.h"

namespace {

// Copies the lines out, so that a single comparison covers their number, order and text.
std::vector<String> Pieces(const TStringList& List)
{
    std::vector<String> Out;
    for (int I = 0; I < List.Count(); ++I)
        Out.push_back(List[I]);
    return Out;
}

TEST(TextBars, SplitAtTheFirstBarOnly)
{
    struct TCase
    {
        String Text, Before, After;
    };
    // Only the first bar splits, so "a|b|c" leaves "b|c" behind it. Without a bar the whole text
    // comes before and nothing after.
    const TCase Cases[] = {
        {u"Open|Open a file", u"Open", u"Open a file"},
        {u"Open", u"Open", u""},
        {u"a|b|c", u"a", u"b|c"},
        {u"|hint", u"", u"hint"},
        {u"caption|", u"caption", u""},
        {u"", u"", u""},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Text.begin(), Case.Text.end()));
        EXPECT_EQ(TextBeforeBar(Case.Text), Case.Before);
        EXPECT_EQ(TextAfterBar(Case.Text), Case.After);
    }
}

TEST(CleanIntegerText, KeepsDigitsAndOneLeadingSign)
{
    struct TCase
    {
        String Text, Clean;
    };
    // A sign counts only if it is the first one and stands before the digits: "-+3" gives "-3",
    // "5-" gives "5" and "9+9" gives "99". Without any digit the result is "0", even after a sign.
    // Leading zeros and a plus are kept, and digits outside ASCII are dropped.
    const TCase Cases[] = {
        {u" 12a3 ", u"123"},
        {u"x-5", u"-5"},
        {u"--5", u"-5"},
        {u"5-", u"5"},
        {u"abc", u"0"},
        {u"", u"0"},
        {u"-", u"0"},
        {u"+", u"0"},
        {u"+7", u"+7"},
        {u"\t\r\n 42\x01", u"42"},
        {u"1 2", u"12"},
        {u"-+3", u"-3"},
        {u"\u00B2\u0663", u"0"},
        {u"9+9", u"99"},
        {u"007", u"007"},
    };
    for (const auto& Case : Cases) {
        // Narrowing each unit to a byte garbles characters such as U+0663, but only in the label;
        // the comparison uses the full text.
        SCOPED_TRACE(std::string(Case.Text.begin(), Case.Text.end()));
        EXPECT_EQ(CleanIntegerText(Case.Text), Case.Clean);
    }
}

TEST(SplitText, EmptyPiecesKeptButNotAnEmptyRest)
{
    struct TCase
    {
        String Text;
        std::vector<String> Expected;
    };
    // A separator closes a piece, and what follows the last one counts only if it is not empty:
    // "A\t1\t" gives two pieces, "\t" one empty piece and "" none.
    const TCase Cases[] = {
        {u"A\t1\tAdmin", {u"A", u"1", u"Admin"}},
        {u"A\t1\t", {u"A", u"1"}},
        {u"\t1\tAdmin", {u"", u"1", u"Admin"}},
        {u"A\t\tAdmin", {u"A", u"", u"Admin"}},
        {u"A", {u"A"}},
        {u"", {}},
        {u"\t", {u""}},
        {u"\t\t", {u"", u""}},
    };
    TStringList List;
    // The list starts with a line and then keeps the pieces of the previous case, so SplitText
    // must replace the contents each time.
    List.Add(u"stale");
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Text.begin(), Case.Text.end()));
        SplitText(Case.Text, u"\t", List);
        EXPECT_EQ(Pieces(List), Case.Expected);
    }
}

TEST(SplitText, LongerSeparator)
{
    TStringList List;
    // The four colons are two separators with an empty piece between them.
    SplitText(u"a::b::::c", u"::", List);
    EXPECT_EQ(Pieces(List), (std::vector<String>{u"a", u"b", u"", u"c"}));
}

TEST(PosFrom, FindsFromTheStartPosition)
{
    struct TCase
    {
        int Start;
        String Text, Sub;
        int Pos;
    };
    // Positions count from 1, and 0 means not found. A start below 1 acts like 1. From 3, "bc" in
    // "abcabc" is found at 5; from 6 only "c" is left, so the result is 0. An empty search text is
    // never found.
    const TCase Cases[] = {
        {1, u"abcabc", u"bc", 2}, {2, u"abcabc", u"bc", 2}, {3, u"abcabc", u"bc", 5}, {6, u"abcabc", u"bc", 0},
        {7, u"abcabc", u"c", 0},  {0, u"abcabc", u"a", 1},  {-4, u"abc", u"c", 3},    {1, u"abc", u"", 0},
        {1, u"", u"a", 0},        {1, u"aaa", u"aa", 1},    {2, u"aaa", u"aa", 2},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Start);
        EXPECT_EQ(PosFrom(Case.Start, Case.Text, Case.Sub), Case.Pos);
    }
}

TEST(AddTrailingBackslash, OnlyABackslashCounts)
{
    EXPECT_EQ(AddTrailingBackslash(u"C:\\Data"), u"C:\\Data\\");
    EXPECT_EQ(AddTrailingBackslash(u"C:\\Data\\"), u"C:\\Data\\");
    // A slash at the end does not count, so a backslash is added even there.
    EXPECT_EQ(AddTrailingBackslash(u"/srv/data/"), u"/srv/data/\\");
    EXPECT_EQ(AddTrailingBackslash(u""), u"\\");
}

} // namespace

TEST(Utils, OnlyBlanksAndControlCharactersCountAsBlank)
{
    const struct
    {
        String Text;
        bool Blank;
    } Cases[] = {
        {u"", true}, {u"   ", true}, {u"\t \x01", true}, {u" a ", false}, {u"\u00A0", false}, {u"ß", false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::PrintToString(Case.Text.size()));
        EXPECT_EQ(IsBlank(Case.Text), Case.Blank);
    }
}

// Simple case folding as Unicode's CaseFolding.txt gives it (status C and S), in every script, and
// nothing folded that it does not fold.
TEST(FoldCase, FollowsUnicodeSimpleFolding)
{
    // Simple folding maps one character to one, so the length stays: capital sharp s becomes
    // U+00DF and not "ss". The Deseret letter takes two units and can be folded only as a pair.
    const struct
    {
        const char* Name;
        String Text;
        String Folded;
    } Cases[] = {
        {"ASCII", u"Options", u"options"},
        {"Latin-1", u"\u00C4\u00D6\u00DC\u00DE", u"\u00E4\u00F6\u00FC\u00FE"},
        {"Y with diaeresis", u"\u0178", u"\u00FF"},
        {"Latin Extended-A", u"\u0141\u0179\u017B\u017D", u"\u0142\u017A\u017C\u017E"},
        {"long s", u"\u017F", u"s"},
        {"Latin Extended-B", u"\u01C4\u01C5\u0187", u"\u01C6\u01C6\u0188"},
        {"Greek capitals with tonos", u"\u0386\u0388\u0389\u038A\u038C\u038E\u038F",
         u"\u03AC\u03AD\u03AE\u03AF\u03CC\u03CD\u03CE"},
        {"Greek capitals", u"\u0391\u03A3\u03A9\u03AA\u03AB", u"\u03B1\u03C3\u03C9\u03CA\u03CB"},
        {"final sigma folds with sigma", u"\u03C2", u"\u03C3"},
        {"unassigned U+03A2 stays", u"\u03A2", u"\u03A2"},
        {"Greek archaic and symbols", u"\u03CF\u03D8\u03F4\u03F9", u"\u03D7\u03D9\u03B8\u03F2"},
        {"Cyrillic", u"\u0400\u040F\u0410\u042F", u"\u0450\u045F\u0430\u044F"},
        {"Cyrillic with upturn", u"\u0490", u"\u0491"},
        {"Cyrillic Supplement", u"\u0460\u04C0\u04D0\u0500", u"\u0461\u04CF\u04D1\u0501"},
        {"Armenian", u"\u0531", u"\u0561"},
        {"capital sharp s", u"\u1E9E", u"\u00DF"},
        {"Kelvin and Angstrom signs", u"\u212A\u212B", u"k\u00E5"},
        {"dotted capital I has no simple folding", u"\u0130", u"\u0130"},
        {"Deseret, beyond the BMP", u"\U00010400", u"\U00010428"},
        {"small letters and others stay", u"\u00DF\u00E4\u0131 1-_\u20AC", u"\u00DF\u00E4\u0131 1-_\u20AC"},
        {"lone surrogates stay", String{u'A', char16_t(0xD800), u'B', char16_t(0xDC00)},
         String{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(FoldCase(Case.Text), Case.Folded);
        EXPECT_TRUE(SameTextIgnoringCase(Case.Text, Case.Folded));
        // The overload for a single unit can be compared only where the text is one unit long,
        // which leaves out surrogate pairs.
        if (Case.Text.size() == 1) {
            EXPECT_EQ(FoldCase(Case.Text[0]), Case.Folded[0]);
        }
    }
    // U+03C2 lies 32 above U+03A2, the distance between Greek capitals and small letters, so
    // folding the whole range by an offset would wrongly match them.
    EXPECT_FALSE(SameTextIgnoringCase(u"\u03A2", u"\u03C2"));
    EXPECT_FALSE(SameTextIgnoringCase(u"\u0178", u"\u017A"));
    EXPECT_FALSE(SameTextIgnoringCase(u"ab", u"abc"));
}
