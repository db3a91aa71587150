#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formmanager/stream/FormStream.h"
#include "util/StringList.h"

namespace {

// Takes ints so that one braced list can mix character literals and values above 127 without
// narrowing errors. Only the low eight bits of a value are kept.
TFormBytes Bytes(std::initializer_list<int> Values)
{
    TFormBytes Out;
    for (int Value : Values)
        Out.push_back(static_cast<std::uint8_t>(Value));
    return Out;
}

void Append(TFormBytes& Out, const std::string& Text)
{
    Out.insert(Out.end(), Text.begin(), Text.end());
}

std::vector<String> Lines(const TStringList& List)
{
    std::vector<String> Out;
    for (int I = 0; I < List.Count(); ++I)
        Out.push_back(List[I]);
    return Out;
}

// Gives one line with its tag and length but no list start or end, so callers that want a readable
// list must add those.
TFormBytes Written(const String& Line)
{
    TFormBytes Out;
    WriteStringValue(Out, Line);
    return Out;
}

// Hand-made bytes of each string form, checked both ways.
TEST(FormStream, EachStringFormByHand)
{
    struct TCase
    {
        const char* What;
        String Line;
        TFormBytes Expected;
    };
    // The length after tag 12 is 32 bits, low byte first: 0x00 0x01 0x00 0x00 is 256, the first
    // length that no longer fits the single length byte of tag 6.
    TFormBytes Long = Bytes({12, 0x00, 0x01, 0x00, 0x00});
    Append(Long, std::string(256, 'a'));
    TFormBytes Short = Bytes({6, 25});
    Append(Short, "Button1\t1001\tStandardUser");
    TFormBytes Longest = Bytes({6, 255});
    Append(Longest, std::string(255, 'z'));
    // Tag 18 counts code units and tag 20 counts bytes. UTF-8 is expected only where it is
    // smaller: the five units of the German word take 10 bytes wide but 7 in UTF-8, while the
    // surrogate pair takes 4 either way and stays wide.
    const TCase Cases[] = {
        {"empty line", u"", Bytes({18, 0, 0, 0, 0})},
        {"wide: three UTF-8 bytes per code unit", u"\u65E5\u672C", Bytes({18, 2, 0, 0, 0, 0xE5, 0x65, 0x2C, 0x67})},
        {"wide: a surrogate pair", u"\U0001F600", Bytes({18, 2, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE})},
        {"UTF-8", u"Gr\u00FC\u00DFe", Bytes({20, 7, 0, 0, 0, 'G', 'r', 0xC3, 0xBC, 0xC3, 0x9F, 'e'})},
        {"long narrow", String(256, u'a'), Long},
        {"short narrow", u"Button1\t1001\tStandardUser", Short},
        {"short narrow at 255 bytes", String(255, u'z'), Longest},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        EXPECT_EQ(Written(Case.Line), Case.Expected);

        TFormBytes List = Bytes({1});
        List.insert(List.end(), Case.Expected.begin(), Case.Expected.end());
        List.push_back(0);
        TStringList Read;
        std::size_t Pos = 0;
        ASSERT_EQ(ReadStringListValue(List, Pos, Read), TFormStreamError::feNone);
        EXPECT_EQ(Lines(Read), std::vector<String>{Case.Line});
        EXPECT_EQ(Pos, List.size());
    }
}

TEST(FormStream, NarrowFormsReadInTheAnsiCodePage)
{
    // In Windows-1252 the byte 0x80 is the euro sign and 0x9F is U+0178; read as Latin-1 both
    // would become control characters. The bytes are made by hand because the writer's cases above
    // put non-ASCII text into the UTF-8 or wide form.
    const TFormBytes List = Bytes({1, 6, 3, 'c', 0xE9, 0x80, 12, 2, 0, 0, 0, 0x9F, 'x', 0});
    TStringList Read;
    std::size_t Pos = 0;
    ASSERT_EQ(ReadStringListValue(List, Pos, Read), TFormStreamError::feNone);
    EXPECT_EQ(Lines(Read), (std::vector<String>{u"c\u00E9\u20AC", u"\u0178x"}));
}

TEST(FormStream, TableRoundTrip)
{
    TStringList Table;
    // The lone surrogate has no valid UTF-8 form, and the line with an embedded null needs its
    // explicit length of 3, or it would end after the first letter.
    for (const String& Line : {String(u"Button1\t1001\tStandardUser"), String(), String(u"Label1\t\u00E4\tAdmin"),
                               String(300, u'q'), String(u"\u4E2D\u6587"), String(u"\xD800"), String(u"a\0b", 3)})
        Table.Add(Line);

    TFormBytes Out;
    WriteStringListValue(Out, Table);
    EXPECT_EQ(Out.front(), vaList);
    EXPECT_EQ(Out.back(), vaNull);

    // Bytes before and after the value are left to the caller.
    TFormBytes Stream = Bytes({0xAA});
    Stream.insert(Stream.end(), Out.begin(), Out.end());
    Stream.push_back(0xBB);
    TStringList Read;
    // This line must be gone after the read, which shows that the list is replaced and not
    // appended to.
    Read.Add(u"replaced");
    std::size_t Pos = 1;
    ASSERT_EQ(ReadStringListValue(Stream, Pos, Read), TFormStreamError::feNone);
    EXPECT_EQ(Lines(Read), Lines(Table));
    EXPECT_EQ(Pos, Stream.size() - 1);
}

TEST(FormStream, BrokenValuesAreCleanErrors)
{
    struct TCase
    {
        const char* What;
        TFormBytes Input;
        TFormStreamError Error;
    };
    // In both wide cases with letters the last 0 is the high byte of a code unit, so no list end
    // remains. The count 0x7FFFFFFF would overflow 32 bits when doubled to bytes and must still
    // come out as truncated; with the top bit set, a length is negative and gets its own error.
    const TCase Cases[] = {
        {"nothing", {}, TFormStreamError::feNoListStart},
        {"no list start", Bytes({6, 1, 'a', 0}), TFormStreamError::feNoListStart},
        {"list start only", Bytes({1}), TFormStreamError::feTruncated},
        {"no list end", Bytes({1, 6, 1, 'a'}), TFormStreamError::feTruncated},
        {"short length missing", Bytes({1, 6}), TFormStreamError::feTruncated},
        {"short text cut", Bytes({1, 6, 5, 'a', 'b'}), TFormStreamError::feTruncated},
        {"32-bit length cut", Bytes({1, 20, 1, 0}), TFormStreamError::feTruncated},
        {"long text beyond the end", Bytes({1, 12, 0x10, 0, 0, 0, 'a', 0}), TFormStreamError::feTruncated},
        {"wide text beyond the end", Bytes({1, 18, 2, 0, 0, 0, 'a', 0, 'b', 0}), TFormStreamError::feTruncated},
        {"odd wide text", Bytes({1, 18, 1, 0, 0, 0, 'a', 0}), TFormStreamError::feTruncated},
        {"huge wide count", Bytes({1, 18, 0xFF, 0xFF, 0xFF, 0x7F, 0}), TFormStreamError::feTruncated},
        {"negative length", Bytes({1, 20, 0xFF, 0xFF, 0xFF, 0xFF, 0}), TFormStreamError::feBadLength},
        {"negative wide count", Bytes({1, 18, 0, 0, 0, 0x80, 0}), TFormStreamError::feBadLength},
        {"integer value", Bytes({1, 2, 5, 0}), TFormStreamError::feBadValueType},
        {"nested list", Bytes({1, 1, 0, 0}), TFormStreamError::feBadValueType},
        {"unknown type after a good line", Bytes({1, 6, 1, 'a', 99, 0}), TFormStreamError::feBadValueType},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TStringList Read;
        Read.Add(u"kept");
        std::size_t Pos = 0;
        EXPECT_EQ(ReadStringListValue(Case.Input, Pos, Read), Case.Error);
        EXPECT_EQ(Pos, 0u);
        // Holds even for the last case, where a good line precedes the unknown tag: lines read
        // before the error must not reach the caller's list.
        EXPECT_EQ(Lines(Read), std::vector<String>{u"kept"});
    }
}

TEST(FormStream, PositionBeyondTheEndIsAnError)
{
    const TFormBytes List = Bytes({1, 0});
    TStringList Read;
    // Position 5 is past the two bytes, where an unsigned size minus position would wrap round to
    // a huge remainder.
    std::size_t Pos = 5;
    EXPECT_EQ(ReadStringListValue(List, Pos, Read), TFormStreamError::feNoListStart);
    EXPECT_EQ(Pos, 5u);
}

} // namespace
