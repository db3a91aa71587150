/*
 * Converts text between Windows-1252 bytes and UTF-16 or UTF-8. Both directions rest on one table
 * for 0x80 to 0x9F, read by index in ByteToChar and searched in CharToByte, so they cannot
 * disagree. StringToAnsi and PasswordFitsAnsiCodePage share CharToByte, so a password that fits is
 * converted without substitutes.
 */
#include "util/AnsiCodePage.h"

#include <array>
#include <cstdint>

#include "util/Unicode.h"

namespace {

// Bytes 0x80..0x9F; all other bytes equal their code point.
constexpr std::array<char16_t, 32> HighControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char16_t ByteToChar(uint8_t Byte)
{
    return Byte >= 0x80 && Byte <= 0x9F ? HighControlRange[Byte - 0x80] : char16_t(Byte);
}

// -1 when the page has no byte for Char.
int CharToByte(char16_t Char)
{
    if (Char < 0x80 || (Char >= 0xA0 && Char <= 0xFF))
        return Char;
    // Characters U+0080 to U+009F are searched too: U+0081 is in the table and gives 0x81, while
    // U+0080 is not and gives -1. U+20AC, at index 0, gives 0x80.
    for (int Index = 0; Index < 32; ++Index) {
        if (HighControlRange[Index] == Char)
            return 0x80 + Index;
    }
    return -1;
}

} // namespace

void AppendAnsiAsUtf8(std::string& Out, std::string_view Text)
{
    size_t Index = 0;
    while (Index < Text.size()) {
        // ASCII bytes are the same in UTF-8, so a whole run is copied at once; the loop below then
        // encodes the high bytes up to the next run.
        const size_t Run = AsciiPrefixLength(Text.substr(Index));
        Out.append(Text.data() + Index, Run);
        Index += Run;
        char Encoded[4];
        // The cast matters where char is signed: a high byte would otherwise be negative and fail
        // the test. Byte 0x80 becomes U+20AC, three bytes in UTF-8.
        for (; Index < Text.size() && static_cast<uint8_t>(Text[Index]) >= 0x80; ++Index)
            Out.append(Encoded, EncodeUtf8(ByteToChar(static_cast<uint8_t>(Text[Index])), Encoded));
    }
}

String AnsiToString(std::string_view Text)
{
    String Out;
    Out.resize(Text.size());
    for (size_t Index = 0; Index < Text.size(); ++Index)
        Out[Index] = ByteToChar(static_cast<uint8_t>(Text[Index]));
    return Out;
}

AnsiString StringToAnsi(const String& Text)
{
    AnsiString Out;
    Out.reserve(Text.size());
    for (size_t Index = 0; Index < Text.size(); ++Index) {
        const char16_t Char = Text[Index];
        // Without this step a pair would give two '?', one for each half. A lone surrogate falls
        // through to CharToByte and gives one.
        if (IsHighSurrogate(Char) && Index + 1 < Text.size() && IsLowSurrogate(Text[Index + 1])) {
            Out += '?';
            ++Index;
            continue;
        }
        const int Byte = CharToByte(Char);
        Out += Byte < 0 ? '?' : static_cast<char>(Byte);
    }
    return Out;
}

bool PasswordFitsAnsiCodePage(const String& Password)
{
    for (const char16_t Char : Password) {
        if (CharToByte(Char) < 0)
            return false;
    }
    return true;
}
