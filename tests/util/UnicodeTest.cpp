#include <gtest/gtest.h>

#include "util/Unicode.h"

TEST(Unicode, Utf8DecodingReplacesWhatIsNotWellFormed)
{
    struct TCase
    {
        const char* Name;
        std::string Utf8;
        String Expected;
        bool Valid;
    };
    const TCase Cases[] = {
        {"empty", "", u"", true},
        {"ASCII", "abc", u"abc", true},
        {"two, three and four bytes", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", u"ä€\U0001F600", true},
        {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD", false},
        {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", false},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
        {"cut at the end", "a\xE2\x82", u"a\uFFFD\uFFFD", false},
        {"stray continuation", "\x80z", u"\uFFFDz", false},
        {"NUL stays", std::string("a\0b", 3), String(u"a\0b", 3), true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(Utf8ToString(Case.Utf8), Case.Expected);
        EXPECT_EQ(IsValidUtf8(Case.Utf8), Case.Valid);
        if (Case.Valid) {
            EXPECT_EQ(StringToUtf8(Case.Expected), Case.Utf8);
        }
    }
}

TEST(Unicode, LoneSurrogatesBecomeReplacementCharacters)
{
    EXPECT_EQ(StringToUtf8(String(1, u'\xD800')), "\xEF\xBF\xBD");
    EXPECT_EQ(StringToUtf8(String(u"a\xDC00"
                                  "b")),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(StringToUtf8(String(u"\xD83D")), "\xEF\xBF\xBD");
    EXPECT_EQ(StringToUtf8(String(u"\xDE00\xD83D")), "\xEF\xBF\xBD\xEF\xBF\xBD");
}
