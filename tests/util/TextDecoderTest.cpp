// The one text decoder: what comes out for each encoding, however the pieces fall, and that the line
// list, which takes a whole text in one piece, shows the same lines.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "util/StringList.h"
#include "util/TextDecoder.h"
#include "util/Unicode.h"

namespace {

// Bad bytes are replaced one by one, so a cut \xE2\x82 gives two of these.
const std::string Bad = "\xEF\xBF\xBD"; // U+FFFD

// Collects what the decoder hands over and writes each reported line end as LF, so that results
// can be compared as one string, whatever the number of Put calls.
class TStringSink final : public TTextSink
{
public:
    explicit TStringSink(TTextDecoder::TForm Form) : FForm(Form) {}
    void Put(std::string_view Text, bool LineEnds) override
    {
        // In this form line ends may be reported only through LineEnds, since the receiver stores
        // each line by itself. In the other form Text may contain LF.
        if (FForm == TTextDecoder::dfLines) {
            EXPECT_EQ(Text.find('\n'), std::string_view::npos);
        }
        Out.append(Text);
        if (LineEnds)
            Out += '\n';
    }
    std::string Out;

private:
    TTextDecoder::TForm FForm;
};

// Cuts Bytes into pieces whose sizes repeat in a cycle: 7 bytes with sizes 1, 2, 3 give pieces of
// 1, 2, 3 and 1. The pieces are views, so Bytes must outlive them. Sizes must not be empty, and a
// cycle of zeros would never reach the end.
std::vector<std::string_view> Split(const std::string& Bytes, const std::vector<size_t>& Sizes)
{
    std::vector<std::string_view> Pieces;
    size_t At = 0;
    for (size_t Index = 0; At < Bytes.size(); ++Index) {
        const size_t Size = std::min(Sizes[Index % Sizes.size()], Bytes.size() - At);
        Pieces.emplace_back(Bytes.data() + At, Size);
        At += Size;
    }
    return Pieces;
}

// As the command line streams a text: a first pass over the pieces (of the trusted ones only, when
// Trusted is above 0) decides, a second one converts.
TTextDecoding Scanned(const std::vector<std::string_view>& Pieces, size_t Trusted)
{
    TTextEncodingScan Scan;
    std::optional<TTextDecoding> Early;
    // Trusted 0 means that the whole text counts, so the limit is then out of reach.
    size_t Left = Trusted > 0 ? Trusted : SIZE_MAX;
    size_t Size = 0;
    for (const auto& Piece : Pieces) {
        // Counts the pieces behind the trusted part as well, because the comparison with Trusted
        // at the end needs the full size.
        Size += Piece.size();
        if (Left == 0)
            continue;
        // A piece that crosses the limit is cut there: with Trusted 5 and pieces of 3 bytes, the
        // scan gets 3, then 2, then nothing more.
        Scan.Add(Piece.substr(0, std::min(Left, Piece.size())));
        Left -= std::min(Left, Piece.size());
        // Keeps the first answer only; the scan goes on, so that it can be compared with the final
        // one.
        if (Scan.Decided() && !Early)
            Early = Scan.Result();
    }
    // The argument says that more bytes follow the scanned ones, so a character cut at the limit
    // was cut by the damage. "abc\xE2\x82" then reads as UTF-8, while as a complete text it is
    // Windows-1252. If Trusted equals the size, nothing is damaged.
    const TTextDecoding Decoding = Scan.Result(Trusted > 0 && Trusted < Size);
    // An early answer must be the answer the whole text gives.
    if (Early) {
        // The remaining member is not compared because later bytes can still change it: a UTF-8
        // mark settles the encoding at once, but a bad byte further on makes the text unfit to
        // pass unchanged.
        EXPECT_EQ(Early->Encoding, Decoding.Encoding);
        EXPECT_EQ(Early->MarkSize, Decoding.MarkSize);
    }
    return Decoding;
}

std::string Decoded(const std::vector<std::string_view>& Pieces, const TTextDecoding& Decoding,
                    TTextDecoder::TForm Form = TTextDecoder::dfOutput)
{
    TStringSink Sink(Form);
    TTextDecoder Decoder(Decoding, Sink, Form);
    for (const auto& Piece : Pieces)
        Decoder.Add(Piece);
    // Only now can the decoder know that a character left incomplete stays cut, and that a last
    // line without a line end is complete. Leaving this out would lose that end.
    Decoder.Finish();
    return Sink.Out;
}

// The whole text taken into a list as the window takes it, each line printed with LF: as strict UTF-8,
// or as the list keeps it.
std::string LoadedAndPrinted(const std::string& Bytes, size_t Trusted = 0, bool Kept = false)
{
    TSecretBytes Memory(Bytes.size());
    // memcpy needs valid pointers even for zero bytes, so an empty text skips the copy.
    if (!Bytes.empty())
        std::memcpy(Memory.Data(), Bytes.data(), Bytes.size());
    TStringList Lines;
    Lines.TakeText(std::move(Memory), 0, Trusted);
    std::string Printed;
    for (int Index = 0; Index < Lines.Count(); ++Index) {
        const std::string_view Line = Lines.Utf8(Index);
        // The list keeps a lone surrogate as a three-byte form that strict UTF-8 does not allow.
        // The detour through String turns it into U+FFFD, as the decoder's output form does; Kept
        // leaves it in place for comparison with dfLines.
        Printed += HasSurrogateForms(Line) && !Kept ? StringToUtf8(Lines[Index]) : std::string(Line);
        Printed += '\n';
    }
    return Printed;
}

// Writes the low byte of each unit first, so U+20AC becomes AC 20. No mark is added; callers put
// it in front.
std::string Utf16LE(const std::u16string& Text)
{
    std::string Bytes;
    for (const char16_t Unit : Text) {
        Bytes += static_cast<char>(Unit & 0xFF);
        Bytes += static_cast<char>(Unit >> 8);
    }
    return Bytes;
}

// Writes the high byte first, so U+20AC becomes 20 AC. The mark is again left to the caller.
std::string Utf16BE(const std::u16string& Text)
{
    std::string Bytes;
    for (const char16_t Unit : Text) {
        Bytes += static_cast<char>(Unit >> 8);
        Bytes += static_cast<char>(Unit & 0xFF);
    }
    return Bytes;
}

std::string Times(size_t Count, const std::string& Part)
{
    std::string Text;
    for (size_t Index = 0; Index < Count; ++Index)
        Text += Part;
    return Text;
}

// One text with what must come out of it. Each expected line ends with LF, even when the input's
// last line has no end, so an empty Expected means no lines at all.
struct TTextCase
{
    const char* Name;
    std::string Bytes;
    std::string Expected; // UTF-8 with LF
    TTextEncoding Encoding;
    // Number of leading bytes that may decide the encoding; 0 stands for the whole text.
    size_t Trusted = 0;
};

std::vector<TTextCase> Texts()
{
    // A long line, so that the decoder's bounded buffer and its batches meet characters; the emoji's
    // surrogate pair is cut by the first batch of units.
    const std::string Euros = Times(20000, "\xE2\x82\xAC");
    // The 16383 letters make the high surrogate unit 16384 and the low one the unit right after
    // it. Changing this count would move the pair away from the border it is meant to straddle.
    const std::u16string WideLine = std::u16string(16383, u'a') + u"\U0001F600" + std::u16string(20000, u'\u00FC');
    const std::string WideLineUtf8 = std::string(16383, 'a') + "\xF0\x9F\x98\x80" + Times(20000, "\xC3\xBC");
    // In "d\r\r\n\n\re" the ends are CR, CR LF, LF and CR, so three empty lines stand between d
    // and e. Without a mark, one bad byte turns the whole text into Windows-1252, and an earlier
    // \xC3\xBC then shows as two characters. With a mark the text stays UTF-8 and each bad byte is
    // replaced: \xF4\x90\x80\x80 followed by \xE2\x82 gives six replacements.
    return {
        {"empty", "", "", teUtf8},
        {"one character", "a", "a\n", teUtf8},
        {"line ends of every kind", "a\r\nb\rc\n\nd\r\r\n\n\re", "a\nb\nc\n\nd\n\n\n\ne\n", teUtf8},
        {"ends with CR", "line\r", "line\n", teUtf8},
        {"ends with CR LF", "line\r\n", "line\n", teUtf8},
        {"only line ends", "\n\r\n\r\r", "\n\n\n\n", teUtf8},
        {"NUL bytes", std::string("a\0b\0\n\0", 6), std::string("a\0b\0\n\0\n", 7), teUtf8},
        {"German UTF-8",
         "Gr\xC3\xBC\xC3\x9F"
         "e\r\nStra\xC3\x9F"
         "e \xE2\x82\xAC \xF0\x9F\x98\x80\n",
         "Gr\xC3\xBC\xC3\x9F"
         "e\nStra\xC3\x9F"
         "e \xE2\x82\xAC \xF0\x9F\x98\x80\n",
         teUtf8},
        {"Windows-1252, the page's gaps as control characters",
         "Gr\xFC\xDF"
         "e\r\n\x80 \x81\x8D\x8F\x90\x9D \xE9t\xE9\n",
         "Gr\xC3\xBC\xC3\x9F"
         "e\n\xE2\x82\xAC \xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D \xC3\xA9t\xC3\xA9\n",
         teAnsi},
        {"UTF-8 then one bad byte at the end makes all of it Windows-1252",
         "Gr\xC3\xBC\xC3\x9F"
         "e\n\xFF",
         "Gr\xC3\x83\xC2\xBC\xC3\x83\xC5\xB8"
         "e\n\xC3\xBF\n",
         teAnsi},
        {"UTF-8 cut inside its last character",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82",
         "Gr\xC3\xBC\xC3\x9F"
         "e " +
             Bad + Bad + "\n",
         teUtf8},
        {"UTF-8 cut after a line end", "\xC3\xBC\n\xF0\x9F\x98", "\xC3\xBC\n" + Bad + Bad + Bad + "\n", teUtf8},
        {"ASCII cut inside its last character is Windows-1252", "abc\xE2\x82", "abc\xC3\xA2\xE2\x80\x9A\n", teAnsi},
        {"only a cut character", "\xE2\x82", "\xC3\xA2\xE2\x80\x9A\n", teAnsi},
        {"cut character before a line end", "\xC3\xBC\xE2\x82\nx", "\xC3\x83\xC2\xBC\xC3\xA2\xE2\x80\x9A\nx\n", teAnsi},
        {"damaged end: the intact ASCII, cut at the damage, reads as UTF-8", "abc\xE2\x82\xAC\x80\xFFz",
         "abc\xE2\x82\xAC" + Bad + Bad + "z\n", teUtf8, 5},
        {"damaged end: UTF-8 before it, garbage after it",
         "Gr\xC3\xBC\xC3\x9F"
         "e\n\x9F\xFF",
         "Gr\xC3\xBC\xC3\x9F"
         "e\n" +
             Bad + Bad + "\n",
         teUtf8, 8},
        {"damaged end: Windows-1252 before it stays so", "caf\xE9 ok\xC3\xA9", "caf\xC3\xA9 ok\xC3\x83\xC2\xA9\n",
         teAnsi, 6},
        {"damaged end that is whole UTF-8 after all", "\xC3\xBC\xC3\xBC\r\n", "\xC3\xBC\xC3\xBC\n", teUtf8, 3},
        {"UTF-8 mark only", "\xEF\xBB\xBF", "", teUtf8},
        {"UTF-8 mark, half of it", "\xEF\xBB", "\xC3\xAF\xC2\xBB\n", teAnsi},
        {"UTF-8 mark and text",
         "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
         "e\r\nx",
         "Gr\xC3\xBC\xC3\x9F"
         "e\nx\n",
         teUtf8},
        {"UTF-8 mark and bad bytes",
         "\xEF\xBB\xBF"
         "a\xE2\x82\nb\xFF\xC0\xAF\r\xED\xA0\x80z\xF4\x90\x80\x80\xE2\x82",
         "a" + Bad + Bad + "\nb" + Times(3, Bad) + "\n" + Times(3, Bad) + "z" + Times(6, Bad) + "\n", teUtf8},
        {"UTF-8 mark twice: the second is text",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "a",
         "\xEF\xBB\xBF"
         "a\n",
         teUtf8},
        {"UTF-8 mark and a damaged end", "\xEF\xBB\xBF\xC3\xBC\n\xC3", "\xC3\xBC\n" + Bad + "\n", teUtf8, 5},
        {"overlong and surrogate forms are not UTF-8", "a\xC0\xAF\xED\xA0\x80\xE0\x80\x80z",
         "a\xC3\x80\xC2\xAF\xC3\xAD\xC2\xA0\xE2\x82\xAC\xC3\xA0\xE2\x82\xAC\xE2\x82\xACz\n", teAnsi},
        {"long UTF-8 line with a mark", "\xEF\xBB\xBF" + Euros + "\r\n" + Euros, Euros + "\n" + Euros + "\n", teUtf8},
        {"long UTF-8 line without one", Euros + "\n" + Euros, Euros + "\n" + Euros + "\n", teUtf8},
        {"long Windows-1252 line", Times(30000, "\x80") + "\r", Times(30000, "\xE2\x82\xAC") + "\n", teAnsi},
        {"UTF-16 LE mark only", "\xFF\xFE", "", teUtf16LE},
        {"UTF-16 LE", "\xFF\xFE" + Utf16LE(u"Gr\u00FC\u00DFe\r\nline\rthree\n\U0001F600 end"),
         "Gr\xC3\xBC\xC3\x9F"
         "e\nline\nthree\n\xF0\x9F\x98\x80 end\n",
         teUtf16LE},
        {"UTF-16 LE lone surrogates",
         "\xFF\xFE" + Utf16LE(u"a\xD800\nb\xDC00"
                              "c\xD83D\r\n\xDE00"
                              "d\xD83D"),
         "a" + Bad + "\nb" + Bad + "c" + Bad + "\n" + Bad + "d" + Bad + "\n", teUtf16LE},
        {"UTF-16 LE odd last byte", "\xFF\xFE" + Utf16LE(u"ab\n") + "x", "ab\n", teUtf16LE},
        {"UTF-16 LE long line", "\xFF\xFE" + Utf16LE(WideLine), WideLineUtf8 + "\n", teUtf16LE},
        {"UTF-16 BE", "\xFE\xFF" + Utf16BE(u"Gr\u00FC\u00DFe\r\n\U0001F600\r"),
         "Gr\xC3\xBC\xC3\x9F"
         "e\n\xF0\x9F\x98\x80\n",
         teUtf16BE},
        {"UTF-16 BE odd byte only",
         "\xFE\xFF"
         "x",
         "", teUtf16BE},
    };
}

// Checks each text along two routes, taken whole by the list and decoded in pieces, against the
// same expected string. Where a piece ends must not matter, neither for the encoding found nor for
// the text.
TEST(TextDecoder, EveryTextInEveryPiecingAsTheListShowsIt)
{
    // The first size exceeds the longest text and so leaves it whole. Size 1 cuts every mark, CR
    // LF pair and multi-byte character; the mixed sizes shift the cuts along the text.
    const std::vector<std::vector<size_t>> Splits = {{1 << 20}, {1}, {2}, {3}, {5}, {7}, {16}, {1, 2, 3}, {16384, 1}};
    for (const TTextCase& Text : Texts()) {
        SCOPED_TRACE(Text.Name);
        const TTextDecoding Whole = DetectTextEncoding(Text.Bytes, Text.Trusted);
        EXPECT_EQ(Whole.Encoding, Text.Encoding);
        EXPECT_EQ(LoadedAndPrinted(Text.Bytes, Text.Trusted), Text.Expected);
        // Differs from Expected only where the text has lone surrogates, which the list keeps.
        const std::string Kept = LoadedAndPrinted(Text.Bytes, Text.Trusted, true);
        for (const auto& Sizes : Splits) {
            SCOPED_TRACE(testing::PrintToString(Sizes));
            const auto Pieces = Split(Text.Bytes, Sizes);
            const TTextDecoding Decoding = Scanned(Pieces, Text.Trusted);
            EXPECT_EQ(Decoding.Encoding, Text.Encoding);
            EXPECT_EQ(Decoding.MarkSize, Whole.MarkSize);
            EXPECT_EQ(Decoded(Pieces, Decoding), Text.Expected);
            // Uses the answer found for the whole text, while the line above uses the one found
            // from the pieces, so both are put to work.
            EXPECT_EQ(Decoded(Pieces, Whole, TTextDecoder::dfLines), Kept);
        }
    }
}

TEST(TextDecoder, KeepsLoneSurrogatesForTheListAndReplacesThemForOutput)
{
    // D800 is followed by LF and DC00 has no high surrogate before it, so both are alone. The last
    // two units form a valid pair and must come out as one four-byte character in both forms.
    const std::string Bytes = "\xFF\xFE" + Utf16LE(u"a\xD800\nb\xDC00\xD83D\xDE00");
    const std::string Kept = "a\xED\xA0\x80\nb\xED\xB0\x80\xF0\x9F\x98\x80\n";
    const std::string Replaced = "a" + Bad + "\nb" + Bad + "\xF0\x9F\x98\x80\n";
    const TTextDecoding Decoding = DetectTextEncoding(Bytes);
    // Pieces of 1 and 3 bytes cut through units as well as through the pair, so half a unit has to
    // wait for the next piece.
    for (const size_t Size : {size_t{1}, size_t{3}, Bytes.size()}) {
        const auto Pieces = Split(Bytes, {Size});
        EXPECT_EQ(Decoded(Pieces, Decoding, TTextDecoder::dfLines), Kept);
        EXPECT_EQ(Decoded(Pieces, Decoding, TTextDecoder::dfOutput), Replaced);
    }
}

TEST(TextDecoder, TellsWhatMayPassAsItIs)
{
    const struct
    {
        const char* Name;
        std::string Bytes;
        size_t Trusted;
        // Encoding, length of the mark in bytes, and whether the bytes after the mark are
        // well-formed UTF-8 that needs no conversion. The last one looks at the whole text and not
        // just at the trusted part: \xC3\xBC\xC3\xBC with 2 trusted bytes is true, \xC3\xBC\xFF
        // with 2 is false.
        TTextDecoding Expected;
    } Cases[] = {
        {"well-formed UTF-8",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         0,
         {teUtf8, 0, true}},
        {"well-formed UTF-8 with a mark", "\xEF\xBB\xBFGr\xC3\xBC", 0, {teUtf8, 3, true}},
        {"a bad byte after the mark", "\xEF\xBB\xBF\xFF", 0, {teUtf8, 3, false}},
        {"cut", "\xC3\xBC\xC3", 0, {teUtf8, 0, false}},
        {"damaged, yet well-formed", "\xC3\xBC\xC3\xBC", 2, {teUtf8, 0, true}},
        {"damaged", "\xC3\xBC\xFF", 2, {teUtf8, 0, false}},
        {"Windows-1252", "\xFC", 0, {teAnsi, 0, false}},
        {"UTF-16 BE", "\xFE\xFF\x00z", 0, {teUtf16BE, 2, false}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(DetectTextEncoding(Case.Bytes, Case.Trusted), Case.Expected);
    }
}

// Random texts from characters that make the rules meet at piece borders, in random pieces, against
// the same text in one piece.
TEST(TextDecoder, RandomTextsInRandomPiecesMatchTheWholeText)
{
    // The order matters: the first seven entries are whole UTF-8 characters or line ends, and even
    // rounds choose among these only. A new entry that is not well-formed belongs behind them, or
    // the clean rounds stop being clean.
    const std::vector<std::string> Parts = {
        "a",        "\r",   "\n",   "\r\n",         "\xC3\xBC", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
        "\xE2\x82", "\xFF", "\x80", "\xEF\xBB\xBF", "\xD8\x3D", "\x00",         "\xDE"};
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 Random(7);
    for (int Round = 0; Round < 400; ++Round) {
        std::string Bytes;
        // Two of the five entries are empty, so about two fifths of the texts start without a
        // mark.
        const std::string Mark[] = {"", "", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
        Bytes += Mark[Random() % 5];
        const size_t Count = Random() % 40;
        // Mostly clean UTF-8 text, so that both the UTF-8 and the Windows-1252 answers come up.
        const size_t Choices = Round % 2 == 0 ? 7 : Parts.size();
        for (size_t Index = 0; Index < Count; ++Index)
            Bytes += Parts[Random() % Choices];
        std::vector<size_t> Sizes;
        // Sizes run from 1 to 9. A zero is ruled out, as Split would make no progress on it.
        for (int Index = 0; Index < 8; ++Index)
            Sizes.push_back(1 + Random() % 9);
        // Every third round limits the trusted part to between 0 and all of the bytes. The added 1
        // includes the full size and also avoids a division by zero when the text is empty.
        const size_t Trusted = Round % 3 == 0 ? Random() % (Bytes.size() + 1) : 0;
        SCOPED_TRACE(testing::PrintToString(Bytes) + " trusted " + std::to_string(Trusted));
        const auto Pieces = Split(Bytes, Sizes);
        const std::string Whole = LoadedAndPrinted(Bytes, Trusted);
        EXPECT_EQ(Decoded(Pieces, Scanned(Pieces, Trusted)), Whole);
        EXPECT_EQ(Decoded({Bytes}, DetectTextEncoding(Bytes, Trusted)), Whole);
    }
}

TEST(TextDecoder, TellsEarlyWhenTheRestCannotChangeTheEncoding)
{
    // Without a mark, clean bytes decide nothing, since a bad byte may still follow and make the
    // text Windows-1252. "abc\xC3" is open as well: the next byte may complete the character. A
    // byte such as \xFF can never be part of UTF-8, so it settles the matter.
    const struct
    {
        const char* Name;
        std::string Start;
        bool Decided;
    } Cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBFz", true},
        {"UTF-16 mark", "\xFF\xFE", false}, // two bytes: a third could still follow
        {"UTF-16 mark and more", "\xFF\xFEzz", true},
        {"a bad byte", "abc\xFFxyz", true},
        {"clean so far", "abc\xC3\xBC", false},
        {"cut so far", "abc\xC3", false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // A scan gathers state over its Add calls, so each case needs its own.
        TTextEncodingScan Scan;
        Scan.Add(std::string_view(Case.Start));
        EXPECT_EQ(Scan.Decided(), Case.Decided);
    }
}

} // namespace
