#include "util/Unicode.h"

#include <cstdint>

namespace {

constexpr char16_t ReplacementChar = 0xFFFD;

// Length of the well-formed sequence at Text[Index], with its code point; 0 when it is not well-formed.
size_t DecodeUtf8Sequence(std::string_view Text, size_t Index, char32_t& CodePoint)
{
    const auto Byte = [&](size_t I) { return static_cast<uint8_t>(Text[I]); };
    const uint8_t Lead = Byte(Index);
    const size_t Left = Text.size() - Index;
    if (Lead < 0x80) {
        CodePoint = Lead;
        return 1;
    }
    size_t Length;
    uint8_t Low = 0x80, High = 0xBF; // allowed range of the second byte
    if (Lead >= 0xC2 && Lead <= 0xDF) {
        Length = 2;
        CodePoint = Lead & 0x1F;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
        Length = 3;
        CodePoint = Lead & 0x0F;
        if (Lead == 0xE0)
            Low = 0xA0; // overlong
        else if (Lead == 0xED)
            High = 0x9F; // surrogates
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
        Length = 4;
        CodePoint = Lead & 0x07;
        if (Lead == 0xF0)
            Low = 0x90; // overlong
        else if (Lead == 0xF4)
            High = 0x8F; // above U+10FFFF
    } else {
        return 0;
    }
    if (Left < Length)
        return 0;
    for (size_t I = 1; I < Length; ++I) {
        const uint8_t Next = Byte(Index + I);
        const uint8_t Min = I == 1 ? Low : 0x80;
        const uint8_t Max = I == 1 ? High : 0xBF;
        if (Next < Min || Next > Max)
            return 0;
        CodePoint = (CodePoint << 6) | (Next & 0x3F);
    }
    return Length;
}

void AppendUtf8(std::string& Out, char32_t CodePoint)
{
    if (CodePoint < 0x80) {
        Out += static_cast<char>(CodePoint);
    } else if (CodePoint < 0x800) {
        Out += static_cast<char>(0xC0 | (CodePoint >> 6));
        Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
    } else if (CodePoint < 0x10000) {
        Out += static_cast<char>(0xE0 | (CodePoint >> 12));
        Out += static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (CodePoint >> 18));
        Out += static_cast<char>(0x80 | ((CodePoint >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
    }
}

} // namespace

String Utf8ToString(std::string_view Text)
{
    String Out;
    Out.reserve(Text.size());
    size_t Index = 0;
    while (Index < Text.size()) {
        char32_t CodePoint = 0;
        const size_t Length = DecodeUtf8Sequence(Text, Index, CodePoint);
        if (Length == 0) {
            Out += ReplacementChar;
            ++Index;
            continue;
        }
        if (CodePoint >= 0x10000) {
            CodePoint -= 0x10000;
            Out += static_cast<char16_t>(0xD800 + (CodePoint >> 10));
            Out += static_cast<char16_t>(0xDC00 + (CodePoint & 0x3FF));
        } else {
            Out += static_cast<char16_t>(CodePoint);
        }
        Index += Length;
    }
    return Out;
}

std::string StringToUtf8(std::u16string_view Text)
{
    std::string Out;
    Out.reserve(Text.size());
    for (size_t Index = 0; Index < Text.size(); ++Index) {
        const char16_t Unit = Text[Index];
        if (Unit >= 0xD800 && Unit <= 0xDBFF && Index + 1 < Text.size() && Text[Index + 1] >= 0xDC00 &&
            Text[Index + 1] <= 0xDFFF) {
            AppendUtf8(Out, 0x10000 + ((char32_t(Unit) - 0xD800) << 10) + (char32_t(Text[Index + 1]) - 0xDC00));
            ++Index;
        } else if (Unit >= 0xD800 && Unit <= 0xDFFF) {
            AppendUtf8(Out, ReplacementChar);
        } else {
            AppendUtf8(Out, Unit);
        }
    }
    return Out;
}

std::string StringToUtf8(const String& Text)
{
    return StringToUtf8(std::u16string_view(Text));
}

bool IsValidUtf8(std::string_view Text)
{
    size_t Index = 0;
    while (Index < Text.size()) {
        // Runs of ASCII are the common case.
        if (static_cast<uint8_t>(Text[Index]) < 0x80) {
            ++Index;
            continue;
        }
        char32_t CodePoint = 0;
        const size_t Length = DecodeUtf8Sequence(Text, Index, CodePoint);
        if (Length == 0)
            return false;
        Index += Length;
    }
    return true;
}
