// Loading text into a list: the encoding decided once for the whole text, line ends found 64 bytes at a
// time, and UTF-8 text (the common case) moved into place instead of converted.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/memory/MemoryPages.h"
#include "platform/memory/SecureWipe.h"
#include "util/AnsiCodePage.h"
#include "util/Stream.h"
#include "util/StringList.h"
#include "util/TextShape.h"
#include "util/Unicode.h"

namespace {

// The encoding rule is the one a note's shape is taken by (util/TextShape.h).
using TTextEncoding = TTextShape::TEncoding;
constexpr TTextEncoding teAnsi = TTextShape::tsAnsi;
constexpr TTextEncoding teUtf8 = TTextShape::tsUtf8;
constexpr TTextEncoding teUtf16LE = TTextShape::tsUtf16LE;
constexpr TTextEncoding teUtf16BE = TTextShape::tsUtf16BE;

// Calls Emit(Begin, End) for each line of Length units, where At(I) is unit I; line ends are
// CR LF, LF or CR, and a line end after the last line adds no empty line.
template <typename TUnitAt, typename TEmit> void SplitLines(size_t Length, TUnitAt At, TEmit Emit)
{
    size_t Begin = 0;
    size_t Index = 0;
    while (Index < Length) {
        const auto Unit = At(Index);
        if (Unit != '\n' && Unit != '\r') {
            ++Index;
            continue;
        }
        Emit(Begin, Index);
        Index += (Unit == '\r' && Index + 1 < Length && At(Index + 1) == '\n') ? 2 : 1;
        Begin = Index;
    }
    if (Begin < Length)
        Emit(Begin, Length);
}

// Wipes all a scratch buffer ever held, its unused room included.
template <typename TChar> void WipeScratch(std::basic_string<TChar>& Scratch)
{
    Scratch.resize(Scratch.capacity());
    WipeSecret(Scratch);
}

// A bit for each CR or LF among the Count (at most 64) bytes at Data, the first byte in the lowest bit.
uint64_t LineEndMask(const char* Data, size_t Count)
{
    uint64_t Mask = 0;
    size_t Index = 0;
#ifdef __SSE2__
    const __m128i Lf = _mm_set1_epi8('\n');
    const __m128i Cr = _mm_set1_epi8('\r');
    for (; Index + 16 <= Count; Index += 16) {
        const __m128i Chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + Index));
        const auto Found = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(Chunk, Lf), _mm_cmpeq_epi8(Chunk, Cr))));
        Mask |= uint64_t(Found) << Index;
    }
#endif
    for (; Index < Count; ++Index)
        if (Data[Index] == '\n' || Data[Index] == '\r')
            Mask |= uint64_t(1) << Index;
    return Mask;
}

size_t AsciiBytes(std::string_view Bytes)
{
    size_t Count = 0;
    for (const char Byte : Bytes)
        Count += static_cast<unsigned char>(Byte) < 0x80;
    return Count;
}

// SplitLines for bytes: the line ends of 64 bytes are found at once and then taken bit by bit, so a
// line costs about one step whatever its length.
template <typename TEmit> void SplitByteLines(std::string_view Bytes, TEmit Emit)
{
    const char* Data = Bytes.data();
    const size_t Size = Bytes.size();
    size_t Begin = 0;
    for (size_t Base = 0; Base < Size; Base += 64) {
        for (uint64_t Ends = LineEndMask(Data + Base, std::min<size_t>(64, Size - Base)); Ends != 0; Ends &= Ends - 1) {
            const size_t End = Base + std::countr_zero(Ends);
            if (End < Begin)
                continue; // the LF of a CR LF pair
            Emit(Begin, End);
            Begin = End + ((Data[End] == '\r' && End + 1 < Size && Data[End + 1] == '\n') ? 2 : 1);
        }
    }
    if (Begin < Size)
        Emit(Begin, Size);
}

} // namespace

void TStringList::LoadFromStream(TStream& Stream)
{
    std::string Copy;
    const int64_t Left = Stream.GetSize() - Stream.GetPosition();
    if (Left > 0) {
        Copy.resize(static_cast<size_t>(Left));
        Copy.resize(static_cast<size_t>(Stream.Read(Copy.data(), Left)));
    }
    TStringList Loaded;
    Loaded.LoadText(Copy, nullptr, 0);
    *this = std::move(Loaded);
    WipeScratch(Copy);
}

void TStringList::TakeText(TSecretBytes Memory, size_t Start, size_t Trusted)
{
    Start = std::min(Start, Memory.Size());
    const std::string_view Bytes(reinterpret_cast<const char*>(Memory.Data()) + Start, Memory.Size() - Start);
    TStringList Loaded;
    Loaded.LoadText(Bytes, &Memory, Trusted);
    *this = std::move(Loaded);
}

void TStringList::LoadText(std::string_view Bytes, TSecretBytes* Own, size_t Trusted)
{
    bool Clean = false;
    const TTextEncoding Encoding = DetectTextEncoding(Bytes, Clean, Trusted);
    if (Encoding == teUtf16LE || Encoding == teUtf16BE) {
        LoadUtf16Lines(Bytes, Encoding == teUtf16LE);
        return;
    }
    const size_t TextBytes = ReserveLines(Bytes);
    if (Encoding == teUtf8 && Clean && Own != nullptr)
        TakeUtf8Lines(Bytes, *Own);
    else if (Encoding == teUtf8 && Clean)
        CopyUtf8Lines(Bytes, TextBytes);
    else
        ConvertLines(Bytes, Encoding == teAnsi, TextBytes);
}

void TStringList::LoadUtf16Lines(std::string_view Bytes, bool LittleEndian)
{
    const auto UnitAt = [&](size_t I) {
        const auto Low = static_cast<unsigned char>(Bytes[2 * I + (LittleEndian ? 0 : 1)]);
        const auto High = static_cast<unsigned char>(Bytes[2 * I + (LittleEndian ? 1 : 0)]);
        return static_cast<char16_t>(Low | (High << 8));
    };
    // An odd last byte cannot form a character and is dropped.
    String Line;
    std::string Converted;
    SplitLines(Bytes.size() / 2, UnitAt, [&](size_t Begin, size_t End) {
        Line.resize(End - Begin);
        for (size_t I = Begin; I < End; ++I)
            Line[I - Begin] = UnitAt(I);
        Converted.clear();
        AppendUtf16AsWtf8(Converted, Line);
        AppendText(Converted);
        EndLine();
    });
    WipeScratch(Line);
    WipeScratch(Converted);
}

size_t TStringList::ReserveLines(std::string_view Bytes)
{
    // A first pass counts lines and line-end bytes, so that each buffer is allocated once.
    size_t Lines = 0;
    size_t TextBytes = 0;
    SplitByteLines(Bytes, [&](size_t Begin, size_t End) {
        ++Lines;
        TextBytes += End - Begin;
    });
    FEnds.reserve(Lines);
    AdviseLargeMemory(FEnds.data(), FEnds.capacity() * sizeof(uint32_t));
    return TextBytes;
}

void TStringList::TakeUtf8Lines(std::string_view Bytes, TSecretBytes& Own)
{
    // The lines move down over the line ends within the memory they are in.
    FText = std::move(Own);
    char* Data = reinterpret_cast<char*>(FText.Data());
    size_t Used = 0;
    SplitByteLines(Bytes, [&](size_t Begin, size_t End) {
        std::memmove(Data + Used, Bytes.data() + Begin, End - Begin);
        Used += End - Begin;
        EndLineAt(Used);
    });
    // The room behind the text, as large as the line ends were, still holds the text's last bytes:
    // wiped, and given back, for short lines it is much of the memory.
    const size_t Whole = FText.Size();
    FText.Resize(Used);
    ReleaseMemoryPages(Data + Used, Whole - Used);
}

void TStringList::CopyUtf8Lines(std::string_view Bytes, size_t TextBytes)
{
    ReserveText(TextBytes);
    SplitByteLines(Bytes, [&](size_t Begin, size_t End) {
        AppendText(Bytes.substr(Begin, End - Begin));
        EndLine();
    });
}

void TStringList::ConvertLines(std::string_view Bytes, bool Ansi, size_t TextBytes)
{
    // A byte above 0x7F takes up to three bytes in UTF-8.
    ReserveText(Ansi ? TextBytes + 2 * (Bytes.size() - AsciiBytes(Bytes)) : TextBytes);
    std::string Converted;
    SplitByteLines(Bytes, [&](size_t Begin, size_t End) {
        Converted.clear();
        if (Ansi)
            AppendAnsiAsUtf8(Converted, Bytes.substr(Begin, End - Begin));
        else
            AppendUtf8Replacing(Converted, Bytes.substr(Begin, End - Begin));
        AppendText(Converted);
        EndLine();
    });
    WipeScratch(Converted);
}
