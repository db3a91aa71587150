/*
 * Checks the conversion between single bytes and UTF-16 text for Windows-1252. Decoding is
 * compared with iconv for all bytes the page defines, and a table covers text with characters the
 * page lacks. Both tests also check that PasswordFitsAnsiCodePage agrees with whether the text
 * converts without loss.
 */
#include <iconv.h>

#include <gtest/gtest.h>

#include "util/AnsiCodePage.h"

namespace {

// glibc's CP1252 converter, an independent table for the 251 bytes the page defines.
char16_t IconvByteToChar(unsigned char Byte)
{
    iconv_t Converter = iconv_open("UTF-16LE", "CP1252");
    char In[1] = {static_cast<char>(Byte)};
    char Out[4] = {};
    // iconv advances the pointers and lowers the counts it is given, so it gets copies and the
    // arrays stay reachable.
    char* InPtr = In;
    char* OutPtr = Out;
    size_t InLeft = 1;
    size_t OutLeft = sizeof Out;
    const size_t Result = iconv(Converter, &InPtr, &InLeft, &OutPtr, &OutLeft);
    iconv_close(Converter);
    // 0xFFFF is no character, so a failed conversion cannot pass for a decoded one.
    if (Result == static_cast<size_t>(-1))
        return 0xFFFF;
    // The low byte comes first: AC 20 gives 0x20AC. The unsigned casts keep bytes from 0x80 up
    // from being sign-extended.
    return static_cast<char16_t>(static_cast<unsigned char>(Out[0]) | static_cast<unsigned char>(Out[1]) << 8);
}

} // namespace

TEST(AnsiCodePage, AllBytesDecodeAsWindowsDoesAndRoundTrip)
{
    const unsigned char Undefined[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
    for (int Byte = 0; Byte < 256; ++Byte) {
        SCOPED_TRACE(Byte);
        const std::string One(1, static_cast<char>(Byte));
        const String Decoded = AnsiToString(One);
        ASSERT_EQ(Decoded.size(), 1u);
        const bool IsUndefined = std::find(std::begin(Undefined), std::end(Undefined), Byte) != std::end(Undefined);
        // Windows maps the five bytes the page leaves open to the control characters of the same value.
        EXPECT_EQ(Decoded[0], IsUndefined ? char16_t(Byte) : IconvByteToChar(static_cast<unsigned char>(Byte)));
        EXPECT_EQ(StringToAnsi(Decoded), One);
        EXPECT_TRUE(PasswordFitsAnsiCodePage(Decoded));
    }
}

TEST(AnsiCodePage, CharactersThePageLacksBecomeQuestionMarks)
{
    struct TCase
    {
        const char* Name;
        String Text;
        AnsiString Expected;
        bool Fits;
    };
    // U+0080 becomes a question mark although byte 0x80 exists, because that byte means the euro
    // sign. Literals are split after a hex escape where the next letter would be read as another
    // hex digit.
    const TCase Cases[] = {
        {"euro sign", u"20 €", "20 \x80", true},
        {"German", u"Grüße",
         "Gr\xFC\xDF"
         "e",
         true},
        {"C1 control without a glyph on the page", String(1, u'\u0080'), "?", false},
        {"Cyrillic", u"Жук", "???", false},
        {"a character outside the BMP counts once", u"a\U0001F600b", "a?b", false},
        {"lone surrogate", String(1, u'\xD800'), "?", false},
        {"Latin Extended-A the page has", u"ŠšŒœŽžŸ", "\x8A\x9A\x8C\x9C\x8E\x9E\x9F", true},
        {"Latin Extended-A the page lacks", u"Ā", "?", false},
        {"empty", u"", "", true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(StringToAnsi(Case.Text), Case.Expected);
        EXPECT_EQ(PasswordFitsAnsiCodePage(Case.Text), Case.Fits);
    }
}
