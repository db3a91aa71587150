/*
 * Table-driven GoogleTest checks for text helpers: splitting, searching, integer clean-up, path
 * ending and blank detection. Most tests loop over a local array of cases and use SCOPED_TRACE to
 * tag a failure with its input. The EXPECT macros don't stop the test, so one bad row still lets
 * the later rows run.
 */
#include <gtest/gtest.h>

#include <vector>

#include "util/StringList.h"
#include "util/Utils.h"

namespace {

// Copies the list into a vector so that one EXPECT_EQ compares both the count and the order of the
// pieces.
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
    // A sign survives only ahead of the first digit, and the first sign wins: "-+3" gives "-3",
    // while "9+9" gives "99". Without an ASCII digit the result is "0", even for a lone sign or
    // for Unicode digits such as U+0663. Leading zeros stay.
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
    // The list is shared by all rows and starts with an entry, so each call must replace the old
    // contents, even when the text is empty.
    TStringList List;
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
    SplitText(u"a::b::::c", u"::", List);
    // The four colons are two separators with an empty piece between them. The extra parentheses
    // keep the macro from splitting its arguments at the commas in the braces.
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
    // Positions count from 1 and 0 means not found; a start below 1 acts like 1. In "abcabc" the
    // last "bc" begins at 5, so starting at 6 finds nothing.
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
        // Traces the length because some texts hold control or non-ASCII characters.
        SCOPED_TRACE(testing::PrintToString(Case.Text.size()));
        EXPECT_EQ(IsBlank(Case.Text), Case.Blank);
    }
}
