/*
 * Checks the conversions between UTF-8 and UTF-16, the validation of UTF-8, the replacement of
 * malformed bytes, and a byte form that keeps lone surrogates. Tables fix the results for chosen
 * sequences. The sweeps over offsets and random mixes also compare the functions with one another,
 * so that a fast path that differs from plain decoding shows up.
 */
#include <gtest/gtest.h>
#include <random>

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
    // Each byte that belongs to no well-formed sequence becomes its own U+FFFD: C0 AF gives two,
    // and F4 90 80 80 gives four.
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
        // Malformed input cannot come back, since its bytes were replaced.
        if (Case.Valid) {
            EXPECT_EQ(StringToUtf8(Case.Expected), Case.Utf8);
        }
    }
}

TEST(Unicode, LoneSurrogatesBecomeReplacementCharacters)
{
    EXPECT_EQ(StringToUtf8(String(1, u'\xD800')), "\xEF\xBF\xBD");
    // The literal is split because b would count as a further hex digit.
    EXPECT_EQ(StringToUtf8(String(u"a\xDC00"
                                  "b")),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(StringToUtf8(String(u"\xD83D")), "\xEF\xBF\xBD");
    // A low surrogate before a high one is no pair, so each is replaced separately, giving six
    // bytes.
    EXPECT_EQ(StringToUtf8(String(u"\xDE00\xD83D")), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

// The conversions skip ASCII a word at a time, and validation looks at 16 and 64 bytes at once; a sequence
// may stand at any offset of such a piece, and may straddle two. Each row is placed after 0 to 80 ASCII
// bytes and before more of them.
TEST(Unicode, SequencesAtEveryOffsetOfTheAsciiFastPath)
{
    struct TCase
    {
        const char* Name;
        std::string Bytes;
        String Decoded;
        bool Valid;
    };
    const TCase Cases[] = {
        {"two bytes", "\xC3\xA4", u"ä", true},
        {"three bytes", "\xE2\x82\xAC", u"€", true},
        {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600", true},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
        {"cut before ASCII", "\xE2\x82", u"\uFFFD\uFFFD", false},
        {"stray byte", "\xFF", u"\uFFFD", false},
        {"Windows-1252 umlaut", "\xFC", u"\uFFFD", false},
    };
    for (const TCase& Case : Cases) {
        // 80 goes beyond both the 16-byte and the 64-byte piece, so each row stands before, across
        // and after their boundaries.
        for (size_t Before = 0; Before <= 80; ++Before) {
            // 0 leaves the sequence at the very end of the input, and 17 is one more than a
            // 16-byte piece.
            for (const size_t After : {size_t(0), size_t(1), size_t(17)}) {
                SCOPED_TRACE(testing::Message() << Case.Name << " after " << Before << ", before " << After);
                const std::string Bytes = std::string(Before, 'a') + Case.Bytes + std::string(After, 'b');
                const String Decoded = String(Before, u'a') + Case.Decoded + String(After, u'b');
                EXPECT_EQ(Utf8ToString(Bytes), Decoded);
                EXPECT_EQ(IsValidUtf8(Bytes), Case.Valid);
                // Each row begins with a byte above 0x7F, so the prefix ends exactly there and the
                // letters behind the sequence do not count.
                EXPECT_EQ(AsciiPrefixLength(Bytes), Before);
                std::string Replaced;
                AppendUtf8Replacing(Replaced, Bytes);
                EXPECT_EQ(Replaced, StringToUtf8(Decoded));
                // The replaced text is valid UTF-8, and decoding it must lead to the same text as
                // the original bytes.
                EXPECT_EQ(StringToUtf8(Decoded), StringToUtf8(Utf8ToString(Replaced)));
            }
        }
    }
}

// The lists' own byte form gives every UTF-16 string back, lone surrogates included, wherever they stand.
TEST(Unicode, ListByteFormRoundTripsAnyUtf16)
{
    // The last piece has its surrogates in the wrong order and must not come back joined or
    // swapped.
    const String Pieces[] = {
        u"ä", u"€", u"\U0001F600", String(1, u'\xD800'), String(1, u'\xDC00'), String(u"\xDC00\xD800", 2)};
    for (const String& Piece : Pieces) {
        for (size_t Before = 0; Before <= 20; ++Before) {
            SCOPED_TRACE(Before);
            const String Text = String(Before, u'x') + Piece + u"yz";
            std::string Bytes;
            AppendUtf16AsWtf8(Bytes, Text);
            // One unit per byte is always enough room, as even four bytes give only two units. The
            // return value is the number of units written, and the string is cut to it.
            String Back(Bytes.size(), u'\0');
            Back.resize(Wtf8ToUtf16(Bytes, Back.data()));
            EXPECT_EQ(Back, Text);
            // The pair forms one character; only the other surrogates stand alone.
            const bool Lone = Piece != u"\U0001F600" && Piece[0] >= 0xD800 && Piece[0] <= 0xDFFF;
            EXPECT_EQ(HasSurrogateForms(Bytes), Lone);
        }
    }
}

// Random mixes of ASCII, parts of sequences and stray bytes: validation and replacement must agree with
// decoding, which reads a byte at a time. Valid text is exactly what survives the round trip.
TEST(Unicode, ValidationAgreesWithDecodingOnRandomMixes)
{
    // Some entries are halves that may meet by chance, such as C3 and A4, which then form a valid
    // ä. The long ASCII entry moves what follows by 16 bytes.
    const std::string Alphabet[] = {"a",
                                    "\n",
                                    "\xC3",
                                    "\xA4",
                                    "\xC3\xA4",
                                    "\xE2\x82\xAC",
                                    "\xE2",
                                    "\x82",
                                    "\xF0\x9F\x98\x80",
                                    "\xFF",
                                    "\xC0",
                                    "\xED\xA0\x80",
                                    "0123456789abcdef"};
    // The fixed seed yields the same mixes in each run, so a failing one can be repeated.
    std::mt19937 Random(5);
    for (int Trial = 0; Trial < 20000; ++Trial) {
        std::string Bytes;
        // May be 0, which tests the empty string too.
        const int Pieces = static_cast<int>(Random() % 80);
        for (int I = 0; I < Pieces; ++I)
            Bytes += Alphabet[Random() % std::size(Alphabet)];
        SCOPED_TRACE(testing::PrintToString(Bytes));
        const String Decoded = Utf8ToString(Bytes);
        // A replaced byte comes back as EF BF BD, so FF alone does not survive the trip, and
        // equality holds only for valid input.
        ASSERT_EQ(IsValidUtf8(Bytes), StringToUtf8(Decoded) == Bytes);
        std::string Replaced;
        AppendUtf8Replacing(Replaced, Bytes);
        ASSERT_EQ(Replaced, StringToUtf8(Decoded));
    }
}
