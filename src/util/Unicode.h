#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "util/String.h"

// The halves of a UTF-16 surrogate pair: a high one (first) and a low one (second).
constexpr bool IsHighSurrogate(char16_t Unit)
{
    return Unit >= 0xD800 && Unit <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char16_t Unit)
{
    return Unit >= 0xDC00 && Unit <= 0xDFFF;
}
constexpr bool IsSurrogate(char16_t Unit)
{
    return Unit >= 0xD800 && Unit <= 0xDFFF;
}
// True when Text[Index] is half of a surrogate pair whose other half is missing.
constexpr bool IsLoneSurrogate(std::u16string_view Text, size_t Index)
{
    const char16_t Unit = Text[Index];
    if (IsHighSurrogate(Unit))
        return Index + 1 >= Text.size() || !IsLowSurrogate(Text[Index + 1]);
    if (IsLowSurrogate(Unit))
        return Index == 0 || !IsHighSurrogate(Text[Index - 1]);
    return false;
}

// Writes the UTF-8 form of CodePoint (for a surrogate, its 3-byte form) to Out, which has room for 4
// bytes; returns the bytes written.
inline size_t EncodeUtf8(char32_t CodePoint, char* Out)
{
    if (CodePoint < 0x80) {
        Out[0] = static_cast<char>(CodePoint);
        return 1;
    }
    if (CodePoint < 0x800) {
        Out[0] = static_cast<char>(0xC0 | (CodePoint >> 6));
        Out[1] = static_cast<char>(0x80 | (CodePoint & 0x3F));
        return 2;
    }
    if (CodePoint < 0x10000) {
        Out[0] = static_cast<char>(0xE0 | (CodePoint >> 12));
        Out[1] = static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
        Out[2] = static_cast<char>(0x80 | (CodePoint & 0x3F));
        return 3;
    }
    Out[0] = static_cast<char>(0xF0 | (CodePoint >> 18));
    Out[1] = static_cast<char>(0x80 | ((CodePoint >> 12) & 0x3F));
    Out[2] = static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
    Out[3] = static_cast<char>(0x80 | (CodePoint & 0x3F));
    return 4;
}

// UTF-8 to UTF-16. Each byte that does not start a well-formed sequence (overlong forms, surrogates,
// values above U+10FFFF, cut sequences) becomes U+FFFD; the conversion never fails.
String Utf8ToString(std::string_view Text);

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string StringToUtf8(const String& Text);
std::string StringToUtf8(std::u16string_view Text);

// True when Text is well-formed UTF-8 (empty and pure ASCII text included).
bool IsValidUtf8(std::string_view Text);

// How many bytes at the end of Text begin a multi-byte sequence that the text ends before completing
// (0 to 3): a text cut inside its last character.
size_t IncompleteUtf8Tail(std::string_view Text);

// Length of the leading run of bytes below 0x80.
size_t AsciiPrefixLength(std::string_view Text);

// Appends Text to Out, each byte that does not start a well-formed sequence replaced by U+FFFD, exactly
// as Utf8ToString would read it.
void AppendUtf8Replacing(std::string& Out, std::string_view Text);

// The lossless byte form of UTF-16 that text lists keep: UTF-8, except that an unpaired surrogate keeps
// its own 3-byte form (which strict UTF-8 refuses), so that any UTF-16 string comes back unchanged.
void AppendUtf16AsWtf8(std::string& Out, std::u16string_view Text);
// Back to UTF-16. Out must have room for Text.size() units; returns how many were written. Text must be
// that byte form (well-formed UTF-8 is).
size_t Wtf8ToUtf16(std::string_view Text, char16_t* Out);
// True when Text holds the 3-byte form of a surrogate.
bool HasSurrogateForms(std::string_view Text);
