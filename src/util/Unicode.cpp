// UTF-8 and UTF-16 conversions. Text is mostly ASCII, so every routine first skips or copies runs of
// ASCII eight bytes at a time and decodes sequence by sequence only where a byte above 0x7F stands.
#include "util/Unicode.h"

#include <bit>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr char16_t ReplacementChar = 0xFFFD;
constexpr uint64_t HighBits = 0x8080808080808080ull;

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

// Writes CodePoint as one UTF-16 unit or a surrogate pair; returns the place after it. Bits above
// U+10FFFF (only a loose 4-byte form carries them) are dropped.
char16_t* PutUtf16(char32_t CodePoint, char16_t* Out)
{
    if (CodePoint < 0x10000) {
        *Out++ = static_cast<char16_t>(CodePoint);
        return Out;
    }
    CodePoint -= 0x10000;
    *Out++ = static_cast<char16_t>(0xD800 + ((CodePoint >> 10) & 0x3FF));
    *Out++ = static_cast<char16_t>(0xDC00 + (CodePoint & 0x3FF));
    return Out;
}

// Writes Count ASCII bytes as UTF-16 units.
void WidenAscii(const char* From, size_t Count, char16_t* To)
{
    for (size_t I = 0; I < Count; ++I)
        To[I] = static_cast<uint8_t>(From[I]);
}

char32_t CombineSurrogates(char16_t High, char16_t Low)
{
    return 0x10000 + ((char32_t(High) - 0xD800) << 10) + (char32_t(Low) - 0xDC00);
}

// UTF-16 to bytes: pairs become 4-byte sequences; an unpaired surrogate becomes U+FFFD, or keeps its
// own 3-byte form when KeepSurrogates. Out must have room for 3 bytes per unit.
size_t EncodeUtf16(std::u16string_view Text, char* Out, bool KeepSurrogates)
{
    char* const Start = Out;
    const size_t Size = Text.size();
    for (size_t Index = 0; Index < Size; ++Index) {
        const char16_t Unit = Text[Index];
        if (Unit < 0x80) {
            *Out++ = static_cast<char>(Unit);
        } else if (IsHighSurrogate(Unit) && Index + 1 < Size && IsLowSurrogate(Text[Index + 1])) {
            Out += EncodeUtf8(CombineSurrogates(Unit, Text[Index + 1]), Out);
            ++Index;
        } else if (IsSurrogate(Unit) && !KeepSurrogates) {
            Out += EncodeUtf8(ReplacementChar, Out);
        } else {
            Out += EncodeUtf8(Unit, Out);
        }
    }
    return static_cast<size_t>(Out - Start);
}

} // namespace

size_t AsciiPrefixLength(std::string_view Text)
{
    const char* Data = Text.data();
    const size_t Size = Text.size();
    size_t Index = 0;
    while (Index + 16 <= Size) {
        uint64_t First;
        uint64_t Second;
        std::memcpy(&First, Data + Index, 8);
        std::memcpy(&Second, Data + Index + 8, 8);
        if (((First | Second) & HighBits) != 0) {
            if constexpr (std::endian::native == std::endian::little) {
                if ((First & HighBits) != 0)
                    return Index + std::countr_zero(First & HighBits) / 8;
                return Index + 8 + std::countr_zero(Second & HighBits) / 8;
            }
            break;
        }
        Index += 16;
    }
    while (Index < Size && static_cast<uint8_t>(Data[Index]) < 0x80)
        ++Index;
    return Index;
}

String Utf8ToString(std::string_view Text)
{
    // No sequence yields more UTF-16 units than it has bytes.
    String Out(Text.size(), u'\0');
    char16_t* To = Out.data();
    size_t Index = 0;
    while (Index < Text.size()) {
        const size_t Run = AsciiPrefixLength(Text.substr(Index));
        WidenAscii(Text.data() + Index, Run, To);
        To += Run;
        Index += Run;
        if (Index == Text.size())
            break;
        char32_t CodePoint = 0;
        const size_t Length = DecodeUtf8Sequence(Text, Index, CodePoint);
        if (Length == 0) {
            *To++ = ReplacementChar;
            ++Index;
        } else {
            To = PutUtf16(CodePoint, To);
            Index += Length;
        }
    }
    Out.resize(static_cast<size_t>(To - Out.data()));
    return Out;
}

std::string StringToUtf8(std::u16string_view Text)
{
    std::string Out(3 * Text.size(), '\0');
    Out.resize(EncodeUtf16(Text, Out.data(), false));
    return Out;
}

std::string StringToUtf8(const String& Text)
{
    return StringToUtf8(std::u16string_view(Text));
}

namespace {

// Steps over the character at Index; false when it does not start a well-formed sequence.
inline bool SkipUtf8Character(std::string_view Text, size_t& Index)
{
    if (static_cast<uint8_t>(Text[Index]) < 0x80) {
        ++Index;
        return true;
    }
    char32_t CodePoint = 0;
    const size_t Length = DecodeUtf8Sequence(Text, Index, CodePoint);
    Index += Length;
    return Length != 0;
}

#ifdef __SSE2__
// One bit a byte over a stretch: bytes above 0x7F, leads of two-byte sequences (0xC2..0xDF) and
// continuation bytes (0x80..0xBF).
struct TByteClasses
{
    uint64_t High = 0;
    uint64_t Leads = 0;
    uint64_t Continuations = 0;
};

template <size_t Count> inline TByteClasses ClassifyBytes(const uint8_t* Data)
{
    const __m128i LeadLow = _mm_set1_epi8(static_cast<char>(0xC1));          // leads are 0xC2..0xDF
    const __m128i LeadHigh = _mm_set1_epi8(static_cast<char>(0xE0));         // (signed compares)
    const __m128i ContinuationHigh = _mm_set1_epi8(static_cast<char>(0xC0)); // continuations 0x80..0xBF
    TByteClasses Classes;
    for (size_t Part = 0; Part < Count; Part += 16) {
        const __m128i Chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + Part));
        const auto Mask = [&](__m128i Bytes) {
            return uint64_t(static_cast<unsigned>(_mm_movemask_epi8(Bytes))) << Part;
        };
        Classes.High |= Mask(Chunk);
        Classes.Leads |= Mask(_mm_and_si128(_mm_cmpgt_epi8(Chunk, LeadLow), _mm_cmplt_epi8(Chunk, LeadHigh)));
        Classes.Continuations |= Mask(_mm_cmplt_epi8(Chunk, ContinuationHigh));
    }
    return Classes;
}

// Checks stretches of Count bytes (16 or 64) from Index while that many are left: a stretch of only ASCII
// and two-byte sequences, the common case of Latin text, at once; any other stretch character by
// character. A stretch never starts inside a sequence. False at the first fault.
template <size_t Count> bool CheckStretches(std::string_view Text, size_t& Index)
{
    constexpr uint64_t InStretch = Count == 64 ? ~uint64_t(0) : (uint64_t(1) << Count) - 1;
    const auto* Data = reinterpret_cast<const uint8_t*>(Text.data());
    while (Index + Count <= Text.size()) {
        const TByteClasses Classes = ClassifyBytes<Count>(Data + Index);
        if ((Classes.High & ~(Classes.Leads | Classes.Continuations)) == 0) {
            if (Classes.Continuations != ((Classes.Leads << 1) & InStretch))
                return false;
            // A lead in the last byte is checked with the next stretch.
            Index += (Classes.Leads >> (Count - 1)) != 0 ? Count - 1 : Count;
            continue;
        }
        const size_t End = Index + Count;
        while (Index < End)
            if (!SkipUtf8Character(Text, Index))
                return false;
    }
    return true;
}
#endif

// Checks the text from Index to its end, skipping eight ASCII bytes at a time.
bool CheckByWords(std::string_view Text, size_t Index)
{
    const auto* Data = reinterpret_cast<const uint8_t*>(Text.data());
    const size_t Size = Text.size();
    while (Index < Size) {
        if (Index + 8 <= Size) {
            uint64_t Word;
            std::memcpy(&Word, Data + Index, 8);
            if ((Word & HighBits) == 0) {
                Index += 8;
                continue;
            }
            if constexpr (std::endian::native == std::endian::little)
                Index += std::countr_zero(Word & HighBits) / 8;
        }
        if (!SkipUtf8Character(Text, Index))
            return false;
    }
    return true;
}

} // namespace

bool IsValidUtf8(std::string_view Text)
{
    size_t Index = 0;
#ifdef __SSE2__
    // 64 bytes at once while there are that many (fewer branches per byte), then sixteen.
    if (!CheckStretches<64>(Text, Index) || !CheckStretches<16>(Text, Index))
        return false;
#endif
    return CheckByWords(Text, Index);
}

void AppendUtf8Replacing(std::string& Out, std::string_view Text)
{
    size_t Index = 0;
    while (Index < Text.size()) {
        // The longest well-formed run goes over in one piece.
        size_t End = Index;
        while (true) {
            End += AsciiPrefixLength(Text.substr(End));
            char32_t CodePoint = 0;
            const size_t Length = End < Text.size() ? DecodeUtf8Sequence(Text, End, CodePoint) : 0;
            if (Length == 0)
                break;
            End += Length;
        }
        Out.append(Text.data() + Index, End - Index);
        Index = End;
        if (Index < Text.size()) {
            Out.append("\xEF\xBF\xBD");
            ++Index;
        }
    }
}

void AppendUtf16AsWtf8(std::string& Out, std::u16string_view Text)
{
    const size_t Old = Out.size();
    Out.resize(Old + 3 * Text.size());
    Out.resize(Old + EncodeUtf16(Text, Out.data() + Old, true));
}

size_t Wtf8ToUtf16(std::string_view Text, char16_t* Out)
{
    char16_t* const Start = Out;
    const auto* Data = reinterpret_cast<const uint8_t*>(Text.data());
    const size_t Size = Text.size();
    size_t Index = 0;
    while (Index < Size) {
        const size_t Run = AsciiPrefixLength(Text.substr(Index));
        WidenAscii(Text.data() + Index, Run, Out);
        Out += Run;
        Index += Run;
        if (Index == Size)
            break;
        const uint8_t Lead = Data[Index];
        const size_t Length = Lead >= 0xF0 ? 4 : Lead >= 0xE0 ? 3 : Lead >= 0xC0 ? 2 : 0;
        bool Continued = Length != 0 && Size - Index >= Length;
        for (size_t I = 1; Continued && I < Length; ++I)
            Continued = (Data[Index + I] & 0xC0) == 0x80;
        if (!Continued) {
            *Out++ = ReplacementChar;
            ++Index;
            continue;
        }
        char32_t CodePoint = Lead & (0x7F >> Length);
        for (size_t I = 1; I < Length; ++I)
            CodePoint = (CodePoint << 6) | (Data[Index + I] & 0x3F);
        Out = PutUtf16(CodePoint, Out);
        Index += Length;
    }
    return static_cast<size_t>(Out - Start);
}

bool HasSurrogateForms(std::string_view Text)
{
    for (size_t Index = Text.find('\xED'); Index != std::string_view::npos; Index = Text.find('\xED', Index + 1)) {
        if (Index + 1 < Text.size() && static_cast<uint8_t>(Text[Index + 1]) >= 0xA0)
            return true;
    }
    return false;
}

size_t IncompleteUtf8Tail(std::string_view Text)
{
    const size_t Look = std::min<size_t>(Text.size(), 3);
    for (size_t Back = 1; Back <= Look; ++Back) {
        const auto Byte = static_cast<uint8_t>(Text[Text.size() - Back]);
        if (Byte >= 0x80 && Byte < 0xC0)
            continue; // a continuation byte: the lead is further back
        const size_t Needed = Byte >= 0xF5 ? 0 : Byte >= 0xF0 ? 4 : Byte >= 0xE0 ? 3 : Byte >= 0xC2 ? 2 : 0;
        return Needed > Back ? Back : 0;
    }
    return 0;
}
