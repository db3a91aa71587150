// The streamed text must be byte for byte what loading the whole text into a list and printing its
// lines gives, however the pieces fall.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "cli/TextOutput.h"
#include "platform/files/MemoryStream.h"
#include "util/StringList.h"
#include "util/Unicode.h"

namespace {

// The whole text loaded as the window loads it, each line printed as UTF-8 with LF.
std::string LoadedAndPrinted(const std::string& Bytes)
{
    TMemoryStream Stream;
    Stream.Write(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    // Writing leaves the position at the end, so the stream is rewound before the list reads it.
    Stream.SetPosition(0);
    TStringList Lines;
    Lines.LoadFromStream(Stream);
    std::string Printed;
    for (int Index = 0; Index < Lines.Count(); ++Index) {
        const std::string_view Line = Lines.Utf8(Index);
        // A line holding surrogate forms is converted from the list's String, so that the expected
        // text has the form StringToUtf8 gives it; other lines are taken as the list's own bytes.
        Printed += HasSurrogateForms(Line) ? StringToUtf8(Lines[Index]) : std::string(Line);
        Printed += '\n';
    }
    return Printed;
}

// Cuts the bytes into consecutive pieces, going round the list of sizes and shortening the last
// piece to what is left: 8 bytes with sizes {1, 2, 3} give 1, 2, 3, 1, 1. The spans point into
// Bytes, which must outlive them. Sizes must not be empty and needs a value above zero, or the
// loop would not advance. Empty input gives no pieces.
std::vector<std::span<const uint8_t>> Split(const std::string& Bytes, const std::vector<size_t>& Sizes)
{
    std::vector<std::span<const uint8_t>> Pieces;
    const auto* Data = reinterpret_cast<const uint8_t*>(Bytes.data());
    size_t At = 0;
    for (size_t Index = 0; At < Bytes.size(); ++Index) {
        const size_t Size = std::min(Sizes[Index % Sizes.size()], Bytes.size() - At);
        Pieces.emplace_back(Data + At, Size);
        At += Size;
    }
    return Pieces;
}

// Goes over the pieces twice: the first pass settles the encoding, which the writer needs when it
// is constructed, and the second writes the text.
std::string Streamed(const std::vector<std::span<const uint8_t>>& Pieces)
{
    TTextEncodingScan Scan;
    std::optional<TTextEncoding> Early;
    for (const auto& Piece : Pieces) {
        Scan.Add(Piece);
        // Keeps the first decided answer while the scan goes on, so that a later piece changing
        // the answer is caught below.
        if (Scan.Decided() && !Early)
            Early = Scan.Encoding();
    }
    // An early answer must be the answer the whole text gives.
    if (Early) {
        EXPECT_EQ(*Early, Scan.Encoding());
    }
    std::ostringstream Out;
    TTextWriter Writer(Out, Scan.Encoding());
    for (const auto& Piece : Pieces)
        EXPECT_TRUE(Writer.Add(Piece));
    // Finish must come after the last piece, since only then is it known that a character cut at
    // the end will not be completed.
    EXPECT_TRUE(Writer.Finish());
    return Out.str();
}

// Puts the low byte of each unit first and adds no mark, which callers put in front themselves. A
// character beyond 16 bits is already two units here: U+1F600 is D83D DE00 and becomes 3D D8 00
// DE.
std::string Utf16LE(const std::u16string& Text)
{
    std::string Bytes;
    for (const char16_t Unit : Text) {
        Bytes += static_cast<char>(Unit & 0xFF);
        Bytes += static_cast<char>(Unit >> 8);
    }
    return Bytes;
}

// The same units with the high byte first: U+1F600 becomes D8 3D DE 00.
std::string Utf16BE(const std::u16string& Text)
{
    std::string Bytes;
    for (const char16_t Unit : Text) {
        Bytes += static_cast<char>(Unit >> 8);
        Bytes += static_cast<char>(Unit & 0xFF);
    }
    return Bytes;
}

struct TTextCase
{
    const char* Name;
    std::string Bytes;
};

std::vector<TTextCase> Texts()
{
    // Some literals are split after a hex escape because a following letter such as "e" would be
    // read as another hex digit of it. Texts with NUL bytes need the length given, or they would
    // end at the first NUL.
    return {
        {"empty", ""},
        {"one character", "a"},
        {"line ends of every kind", "a\r\nb\rc\n\nd\r\r\n\n\re"},
        {"ends with CR", "line\r"},
        {"ends with CR LF", "line\r\n"},
        {"only line ends", "\n\r\n\r\r"},
        {"NUL bytes", std::string("a\0b\0\n\0", 6)},
        {"German UTF-8", "Gr\xC3\xBC\xC3\x9F"
                         "e\r\nStra\xC3\x9F"
                         "e \xE2\x82\xAC \xF0\x9F\x98\x80\n"},
        {"Windows-1252", "Gr\xFC\xDF"
                         "e\r\n\x80 \x81\x8D\x8F\x90\x9D \xE9t\xE9\n"},
        {"UTF-8 then one bad byte at the end", "Gr\xC3\xBC\xC3\x9F"
                                               "e\n\xFF"},
        {"UTF-8 cut inside its last character", "Gr\xC3\xBC\xC3\x9F"
                                                "e \xE2\x82"},
        {"UTF-8 cut after a line end", "\xC3\xBC\n\xF0\x9F\x98"},
        {"ASCII cut inside its last character", "abc\xE2\x82"},
        {"only a cut character", "\xE2\x82"},
        {"cut character before a line end", "\xC3\xBC\xE2\x82\nx"},
        {"UTF-8 mark only", "\xEF\xBB\xBF"},
        {"UTF-8 mark, half of it", "\xEF\xBB"},
        {"UTF-8 mark and text", "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
                                "e\r\nx"},
        {"UTF-8 mark and bad bytes", "\xEF\xBB\xBF"
                                     "a\xE2\x82\nb\xFF\xC0\xAF\r\xED\xA0\x80z\xF4\x90\x80\x80\xE2\x82"},
        {"UTF-8 mark twice", "\xEF\xBB\xBF\xEF\xBB\xBF"
                             "a"},
        {"overlong and surrogate forms", "a\xC0\xAF\xED\xA0\x80\xE0\x80\x80z"},
        {"UTF-16 LE mark only", "\xFF\xFE"},
        {"UTF-16 LE", "\xFF\xFE" + Utf16LE(u"Gr\u00FC\u00DFe\r\nline\rthree\n\U0001F600 end")},
        {"UTF-16 LE lone surrogates", "\xFF\xFE" + Utf16LE(u"a\xD800\nb\xDC00"
                                                           "c\xD83D\r\n\xDE00"
                                                           "d\xD83D")},
        {"UTF-16 LE odd last byte", "\xFF\xFE" + Utf16LE(u"ab\n") + "x"},
        {"UTF-16 BE", "\xFE\xFF" + Utf16BE(u"Gr\u00FC\u00DFe\r\n\U0001F600\r")},
        {"UTF-16 BE odd byte only", "\xFE\xFF"
                                    "x"},
    };
}

TEST(TextOutput, StreamsEveryTextAsTheListPrintsIt)
{
    // The first split passes each text as one piece, the second cuts between all its bytes. The
    // last one mixes sizes, so that the cuts do not keep a steady distance.
    const std::vector<std::vector<size_t>> Splits = {{1 << 20}, {1}, {2}, {3}, {5}, {7}, {16}, {1, 2, 3}};
    for (const TTextCase& Text : Texts()) {
        SCOPED_TRACE(Text.Name);
        // Worked out once per text, because the way the text is cut must not change the result.
        const std::string Expected = LoadedAndPrinted(Text.Bytes);
        for (const auto& Sizes : Splits) {
            SCOPED_TRACE(testing::PrintToString(Sizes));
            EXPECT_EQ(Streamed(Split(Text.Bytes, Sizes)), Expected);
        }
    }
}

// Random texts from characters that make the rules meet at piece boundaries, in random pieces.
TEST(TextOutput, RandomTextsInRandomPiecesMatch)
{
    // The order matters: the first seven parts are whole characters and line ends, and even rounds
    // draw from these alone. A malformed part has to come after them.
    const std::vector<std::string> Parts = {
        "a",        "\r",   "\n",   "\r\n",         "\xC3\xBC", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
        "\xE2\x82", "\xFF", "\x80", "\xEF\xBB\xBF", "\xD8\x3D", "\x00",         "\xDE"};
    // The fixed seed gives the same texts and cuts on every run, so a failing round can be
    // repeated.
    std::mt19937 Random(7);
    for (int Round = 0; Round < 400; ++Round) {
        std::string Bytes;
        const std::string Mark[] = {"", "", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
        // Two of the five entries are empty, so about two texts in five start without a mark.
        Bytes += Mark[Random() % 5];
        const size_t Count = Random() % 40;
        // Mostly clean UTF-8 text, so that both the UTF-8 and the Windows-1252 answers come up.
        const size_t Choices = Round % 2 == 0 ? 7 : Parts.size();
        for (size_t Index = 0; Index < Count; ++Index)
            Bytes += Parts[Random() % Choices];
        // Eight sizes from 1 to 9, which Split goes round. None is zero, so each piece moves it
        // forward.
        std::vector<size_t> Sizes;
        for (int Index = 0; Index < 8; ++Index)
            Sizes.push_back(1 + Random() % 9);
        SCOPED_TRACE(testing::PrintToString(Bytes));
        EXPECT_EQ(Streamed(Split(Bytes, Sizes)), LoadedAndPrinted(Bytes));
    }
}

TEST(TextOutput, TellsEarlyWhenTheRestCannotChangeTheEncoding)
{
    const struct
    {
        const char* Name;
        std::string Start;
        // The answer expected as soon as Start has been added, with nothing known about what
        // follows.
        bool Decided;
    } Cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBFz", true},
        {"UTF-16 mark", "\xFF\xFE", false}, // two bytes: a third could still follow
        {"UTF-16 mark and more", "\xFF\xFEzz", true},
        {"a bad byte", "abc\xFFxyz", true},
        {"clean so far", "abc\xC3\xBC", false},
        {"cut so far", "abc\xC3", false},
    };
    // The byte FF cannot occur in UTF-8, so it settles the question whatever comes later. C3 at
    // the end opens a two-byte character that the next piece may complete, so that case has to
    // stay open, as does text that has been valid so far.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TTextEncodingScan Scan;
        Scan.Add(std::span(reinterpret_cast<const uint8_t*>(Case.Start.data()), Case.Start.size()));
        EXPECT_EQ(Scan.Decided(), Case.Decided);
    }
}

} // namespace
