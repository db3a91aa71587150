// A note's text goes back into the bytes it came from: loaded as the window loads it, shown with LF
// line ends, and encoded again in its shape, an unchanged text is the same bytes.
#include <gtest/gtest.h>

#include <string>

#include "platform/files/MemoryStream.h"
#include "util/StringList.h"
#include "util/TextShape.h"

namespace {

std::string Bytes(const TSecretBytes& Secret)
{
    return std::string(reinterpret_cast<const char*>(Secret.Data()), Secret.Size());
}

// The lines of Text as the window loads and shows them.
String Shown(const std::string& Text)
{
    TMemoryStream Stream;
    Stream.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
    Stream.SetPosition(0);
    TStringList Lines;
    Lines.LoadFromStream(Stream);
    return Lines.Text();
}

TEST(TextShape, AnUnchangedTextRoundTripsByteForByte)
{
    const struct
    {
        const char* Name;
        std::string Text;
        TTextShape Shape;
    } Cases[] = {
        {"UTF-8, LF", "Grüße\nzweite Zeile\n", {teUtf8, false, TTextShape::leLf, true}},
        {"UTF-8 with mark, CR LF, no final line end",
         "\xEF\xBB\xBF"
         "eins\r\nzwei",
         {teUtf8, true, TTextShape::leCrLf, false}},
        {"Windows-1252, CR LF", "caf\xE9 \x80\r\nZeile\r\n", {teAnsi, false, TTextShape::leCrLf, true}},
        {"old Mac line ends", "a\rb\r", {teUtf8, false, TTextShape::leCr, true}},
        {"UTF-16 LE with mark, CR LF",
         std::string("\xFF\xFE"
                     "H\0i\0\r\0\n\0\xFC\0",
                     12),
         {teUtf16LE, true, TTextShape::leCrLf, false}},
        {"UTF-16 BE with mark", std::string("\xFE\xFF\0a\0\n", 6), {teUtf16BE, true, TTextShape::leLf, true}},
        {"empty lines kept", "a\n\n\nb\n\n", {teUtf8, false, TTextShape::leLf, true}},
        {"one line, no line end", "nur eine Zeile", {teUtf8, false, TTextShape::leLf, false}},
        {"empty", "", {teUtf8, false, TTextShape::leLf, false}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const TTextShape Shape = ShapeOf(Case.Text);
        EXPECT_EQ(Shape, Case.Shape);
        TSecretBytes Out;
        ASSERT_TRUE(EncodeText(Shown(Case.Text), Shape, Out));
        EXPECT_EQ(Bytes(Out), Case.Text);
    }
}

// An edited text takes the shape's line ends everywhere; a character that Windows-1252 lacks is not
// replaced behind the user's back: the encoding refuses, and the caller chooses another.
TEST(TextShape, AnEditedTextTakesTheShapeOrIsRefused)
{
    const TTextShape Ansi{teAnsi, false, TTextShape::leCrLf, true};
    TSecretBytes Out;
    ASSERT_TRUE(EncodeText(u"Stra\u00DFe\nneu", Ansi, Out));
    EXPECT_EQ(Bytes(Out), "Stra\xDF"
                          "e\r\nneu\r\n");
    TSecretBytes Kept;
    EXPECT_FALSE(EncodeText(u"\u041F\u0440\u0438\u0432\u0435\u0442", Ansi, Kept));
    EXPECT_EQ(Kept.Size(), 0u);
    TTextShape Utf8 = Ansi;
    Utf8.Encoding = teUtf8;
    ASSERT_TRUE(EncodeText(u"\u041F\u0440\u0438\u0432\u0435\u0442", Utf8, Kept));
    EXPECT_EQ(Bytes(Kept), "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n");
}

} // namespace
