/*
 * Loads byte strings through a TStringList and compares the resulting lines with tables of
 * expected ones. Most tests go through Load, which fills a memory stream, rewinds it and copies
 * the lines into a vector; others call TakeFromStream or TakeText, which take over the memory
 * instead of reading it. The first tests cover encoding detection and line splitting, the later
 * ones editing, lookup, attached objects and the release of earlier lines.
 */
#include <gtest/gtest.h>

#include "platform/files/MemoryStream.h"
#include "util/StringList.h"
#include "util/Unicode.h"

namespace {

// Returns the lines that Bytes load as. With FromMemory false the same bytes go through a derived
// stream type, so a load that treats TMemoryStream itself in a special way is also checked on its
// general path.
std::vector<String> Load(const std::string& Bytes, bool FromMemory = true)
{
    // Through a memory stream and through a stream of another type.
    struct TOtherStream : TMemoryStream
    {
    };
    TMemoryStream Memory;
    TOtherStream Other;
    TMemoryStream& Stream = FromMemory ? Memory : Other;
    if (!Bytes.empty())
        Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    // Writing leaves the position behind the last byte, and the load starts at the current
    // position, so without this step it would find nothing.
    Stream.SetPosition(0);
    TStringList Lines;
    // A load has to replace what the list held. If it appended, this line would show up in front
    // of the expected ones and each comparison would fail.
    Lines.Add(u"previous");
    Lines.LoadFromStream(Stream);
    std::vector<String> Result;
    for (int I = 0; I < Lines.Count(); ++I)
        Result.push_back(Lines[I]);
    // The load must use up the stream, even where a last byte yields no character, as with an odd
    // byte in UTF-16.
    EXPECT_EQ(Stream.GetPosition(), Stream.GetSize());
    return Result;
}

} // namespace

TEST(StringList, LoadFromStreamDetectsTheEncoding)
{
    struct TCase
    {
        const char* Name;
        std::string Bytes;
        std::vector<String> Lines;
    };
    // A literal is split after \xDF or \x9F because a following e would be read as another hex
    // digit. Texts with NUL bytes give their length: the UTF-16 LE one is 2 mark bytes and 4
    // units, so 10. Without a mark, a cut last character counts as UTF-8 only if a whole
    // multi-byte character came before it: Gr\xC3\xBC\xC3 does, abc\xC3 does not. Each byte of the
    // cut character becomes one U+FFFD.
    const TCase Cases[] = {
        {"empty", "", {}},
        {"UTF-8 mark only", "\xEF\xBB\xBF", {}},
        {"UTF-8 with mark",
         "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
         "e\n\xE2\x82\xAC",
         {u"Grüße", u"€"}},
        {"UTF-8 without mark",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         {u"Grüße"}},
        {"Windows-1252 without mark",
         "Gr\xFC\xDF"
         "e \x80",
         {u"Grüße €"}},
        {"bytes that merely look like UTF-8 in part", "\xC3\xBC and \xFC", {u"Ã¼ and ü"}},
        {"undefined byte of the page", "\x81", {u"\u0081"}},
        {"ASCII", "plain", {u"plain"}},
        {"UTF-16 LE",
         std::string("\xFF\xFE"
                     "a\0\xAC\x20\n\0b\0",
                     10),
         {u"a€", u"b"}},
        {"UTF-16 BE", std::string("\xFE\xFF\0a\x20\xAC\0\r\0\n\0b", 12), {u"a€", u"b"}},
        {"UTF-16 LE with an odd last byte",
         std::string("\xFF\xFE"
                     "a\0b",
                     5),
         {u"a"}},
        {"UTF-16 LE pair outside the BMP", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), {u"\U0001F600"}},
        {"UTF-8 cut inside its last character", "Gr\xC3\xBC\xC3", {u"Grü\uFFFD"}},
        {"UTF-8 cut inside a three-byte character", "\xC3\xBC \xE2\x82", {u"ü \uFFFD\uFFFD"}},
        {"ASCII then a lone lead byte stays Windows-1252", "abc\xC3", {u"abcÃ"}},
        {"UTF-8 mark, then invalid bytes",
         "\xEF\xBB\xBF"
         "a\xFF"
         "b",
         {u"a\uFFFDb"}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(Load(Case.Bytes), Case.Lines);
        EXPECT_EQ(Load(Case.Bytes, false), Case.Lines);
    }
}

TEST(StringList, LoadFromStreamSplitsLines)
{
    struct TCase
    {
        const char* Name;
        std::string Bytes;
        std::vector<String> Lines;
    };
    // A line end closes a line and does not open another, so a final one adds nothing: "\r\n"
    // alone is one empty line, and "a\r\nb\r\n" is two lines. CR LF counts as one end, LF CR as
    // two.
    const TCase Cases[] = {
        {"CR LF", "a\r\nb\r\n", {u"a", u"b"}},
        {"LF", "a\nb", {u"a", u"b"}},
        {"CR", "a\rb\r", {u"a", u"b"}},
        {"LF CR is two ends", "a\n\rb", {u"a", u"", u"b"}},
        {"empty lines kept", "\n\nx\n", {u"", u"", u"x"}},
        {"single line end", "\r\n", {u""}},
        {"NUL bytes stay", std::string("a\0b", 3), {String(u"a\0b", 3)}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(Load(Case.Bytes), Case.Lines);
    }
}

TEST(StringList, LoadStartsAtTheStreamPosition)
{
    TMemoryStream Stream;
    // The 11 bytes are 4 to skip, 3 of the UTF-8 mark and 4 of text. The mark must be recognised
    // at the stream position, not only at offset 0.
    Stream.WriteBuffer("skip\xEF\xBB\xBFkept", 11);
    Stream.SetPosition(4);
    TStringList Lines;
    Lines.LoadFromStream(Stream);
    ASSERT_EQ(Lines.Count(), 1);
    EXPECT_EQ(Lines[0], u"kept");
}

TEST(StringList, EditingAndLookup)
{
    TStringList Lines;
    int Tag = 0;
    EXPECT_EQ(Lines.Add(u"Alpha"), 0);
    EXPECT_EQ(Lines.Add(u"ÄRGER", &Tag), 1);
    Lines.Insert(0, u"zero");
    // Alpha was added at 0 and moved to 1 by the insertion. Lookup ignores case, beyond ASCII too,
    // but needs the whole line: "alph" is not found.
    EXPECT_EQ(Lines.IndexOf(u"alpha"), 1);
    EXPECT_EQ(Lines.IndexOf(u"ärger"), 2);
    EXPECT_EQ(Lines.IndexOf(u"alph"), -1);
    EXPECT_EQ(Lines.Objects(2), &Tag);
    EXPECT_EQ(Lines.Text(), u"zero\nAlpha\nÄRGER");
    Lines.Delete(0);
    EXPECT_EQ(Lines[0], u"Alpha");
    // Two lines are left here, so index 5 lies past the end.
    EXPECT_THROW(Lines.Delete(5), std::out_of_range);
    EXPECT_THROW(Lines.Insert(-1, u"x"), std::out_of_range);
    Lines.Clear();
    EXPECT_EQ(Lines.Count(), 0);
    EXPECT_EQ(Lines.Text(), u"");
}

// Line ends are found 64 bytes at a time, and decrypted text is loaded in the memory it came in; both must
// split exactly as a byte-by-byte reading does, wherever the line ends and sequences stand (a CR LF pair
// across two such pieces included).
TEST(StringList, LineEndsAndSequencesAtEveryOffset)
{
    const char* const Ends[] = {"\n", "\r", "\r\n", "\n\r"};
    const char* const Middles[] = {"", "\xC3\xBC", "\xFC"}; // UTF-8 ü; a Windows-1252 ü makes it all 1252
    for (const char* End : Ends) {
        for (const char* Middle : Middles) {
            // Counting past 64 moves the line ends over the first border between pieces. With 63
            // letters and no middle, CR is byte 63 and LF byte 64, so the pair is split between
            // two pieces.
            for (size_t Before = 0; Before <= 70; ++Before) {
                SCOPED_TRACE(testing::Message() << "end " << int(End[0]) << (End[1] ? "+" : "") << ", middle "
                                                << std::string(Middle).size() << ", after " << Before);
                const std::string First = std::string(Before, 'a') + Middle;
                const std::string Bytes = First + End + "b" + End + End + std::string(Before, 'c');
                const String FirstText = String(Before, u'a') + (std::string(Middle).empty() ? u"" : u"ü");
                std::vector<String> Expected = {FirstText, u"b"};
                // After b come the bytes LF CR LF CR. LF ends b, the CR LF in the middle is one
                // end and the last CR another, which gives two empty lines and not three.
                if (std::string(End) == "\n\r")
                    Expected = {FirstText, u"", u"b", u"", u""};
                else
                    Expected.push_back(u"");
                // With no letters after it, the last line end closes the text and no further line
                // follows.
                if (Before > 0)
                    Expected.push_back(String(Before, u'c'));
                EXPECT_EQ(Load(Bytes), Expected);
                EXPECT_EQ(Load(Bytes, false), Expected);

                TMemoryStream Stream;
                // These two bytes lie before the position and must not reach the lines, yet the
                // stream has to be empty afterwards, with them gone as well.
                Stream.WriteBuffer("xx", 2);
                Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
                Stream.SetPosition(2);
                TStringList Taken;
                TakeFromStream(Stream, Taken);
                std::vector<String> Lines;
                for (int I = 0; I < Taken.Count(); ++I)
                    Lines.push_back(Taken[I]);
                EXPECT_EQ(Lines, Expected);
                EXPECT_EQ(Stream.GetSize(), 0);
            }
        }
    }
}

TEST(StringList, LinesKeepLoneSurrogatesAndObjectsThroughEdits)
{
    // A lone surrogate has no valid UTF-8 form, so a list that converted strictly would lose it.
    const String Lone(1, u'\xD800');
    TStringList Lines;
    int Tags[3];
    Lines.Add(u"one");
    Lines.Add(Lone, &Tags[1]);
    Lines.Insert(0, u"zero", &Tags[0]);
    // Put changes the text and leaves the object: the line was added at 1 with Tags[1], and the
    // insertion moved both to 2.
    Lines.Put(2, u"two" + Lone);
    EXPECT_EQ(Lines[2], u"two" + Lone);
    EXPECT_EQ(Lines.Objects(0), &Tags[0]);
    EXPECT_EQ(Lines.Objects(1), nullptr);
    EXPECT_EQ(Lines.Objects(2), &Tags[1]);
    Lines.Delete(1);
    EXPECT_EQ(Lines.Text(), u"zero\ntwo" + Lone);
    EXPECT_EQ(Lines.Objects(1), &Tags[1]);
    const TStringList Copy = Lines;
    EXPECT_EQ(Copy.Text(), Lines.Text());
    EXPECT_EQ(Copy.Objects(0), &Tags[0]);
    // Two lines remain, so 2 equals the count and is already out of range for Put.
    EXPECT_THROW(Lines.Put(2, u"x"), std::out_of_range);
    EXPECT_THROW((void)Lines[-1], std::out_of_range);
}

// A reader that moves a long text elsewhere gives back what it has moved; the rest must stay intact.
TEST(StringList, ReleasingTheLinesBeforeOneKeepsThatLineAndTheRest)
{
    TStringList Lines;
    for (int I = 0; I < 20000; ++I)
        Lines.Add(u"Zeile " + Utf8ToString(std::to_string(I)) + u" über");
    // The indexes rise, since lines before a released index are gone. Released lines read as empty
    // but still count, so later lines keep their index.
    for (const int Index : {1, 700, 19999}) {
        Lines.ReleaseBefore(Index);
        EXPECT_EQ(Lines[Index - 1], u"");
        EXPECT_EQ(Lines[Index], u"Zeile " + Utf8ToString(std::to_string(Index)) + u" über");
        EXPECT_EQ(Lines[19999], u"Zeile 19999 über");
    }
}

namespace {

// Only the intact bytes decide the encoding of a text whose end is damaged; the damage shows as U+FFFD.
TEST(StringList, TheIntactPartDecidesTheEncoding)
{
    const struct
    {
        const char* Name;
        std::string Bytes;
        // Number of leading bytes known to be intact; 0 means that all of them are. In the second
        // case the 3 intact bytes end inside a character, which is read as UTF-8 because the cut
        // comes from the damage.
        size_t Trusted;
        String Shown;
    } Cases[] = {
        {"UTF-8 before garbage", "K\xC3\xB6ln\xFF\xC3", 5, u"K\u00F6ln\uFFFD\uFFFD"},
        {"a character cut by the damage", "aa\xC3\xFF", 3, u"aa\uFFFD\uFFFD"},
        {"ASCII before garbage", "Koeln\xFF", 5, u"Koeln\uFFFD"},
        {"Windows-1252 before garbage", "K\xF6ln\xC3", 4, u"K\u00F6ln\u00C3"},
        {"all trusted", "K\xF6ln", 0, u"K\u00F6ln"},
        {"no damage", "K\xC3\xB6ln", 2, u"K\u00F6ln"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TSecretBytes Memory(Case.Bytes.size());
        std::copy(Case.Bytes.begin(), Case.Bytes.end(), Memory.Data());
        TStringList Lines;
        Lines.TakeText(std::move(Memory), 0, Case.Trusted);
        ASSERT_EQ(Lines.Count(), 1);
        EXPECT_EQ(Lines[0], Case.Shown);
    }
}

} // namespace
