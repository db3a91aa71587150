#include "util/StringList.h"

#include <algorithm>
#include <string_view>

#include "platform/files/MemoryStream.h"
#include "util/AnsiCodePage.h"
#include "util/Unicode.h"

namespace {

enum TTextEncoding { teAnsi, teUtf8, teUtf16LE, teUtf16BE };

char16_t FoldCase(char16_t C)
{
    if (C >= u'A' && C <= u'Z')
        return C + 0x20;
    if ((C >= 0xC0 && C <= 0xDE && C != 0xD7) || (C >= 0x391 && C <= 0x3AB) || (C >= 0x410 && C <= 0x42F))
        return C + 0x20;
    if (C >= 0x400 && C <= 0x40F)
        return C + 0x50;
    if (C >= 0x100 && C <= 0x17F && C != 0x130 && C != 0x131 && C != 0x138 && C != 0x149 && C != 0x17F) {
        // Latin Extended-A pairs capital and small letters on neighbouring code points.
        const bool EvenIsCapital = !((C >= 0x139 && C <= 0x148) || (C >= 0x179 && C <= 0x17E));
        const bool IsEven = (C & 1) == 0;
        if (IsEven == EvenIsCapital)
            return C + 1;
    }
    return C;
}

bool SameTextIgnoringCase(const String& A, const String& B)
{
    if (A.size() != B.size())
        return false;
    for (size_t Index = 0; Index < A.size(); ++Index) {
        if (FoldCase(A[Index]) != FoldCase(B[Index]))
            return false;
    }
    return true;
}

bool HasHighBytes(std::string_view Bytes)
{
    for (const char Byte : Bytes) {
        if (static_cast<unsigned char>(Byte) > 127)
            return true;
    }
    return false;
}

TTextEncoding DetectEncoding(std::string_view& Bytes)
{
    if (Bytes.starts_with("\xEF\xBB\xBF")) {
        Bytes.remove_prefix(3);
        return teUtf8;
    }
    if (Bytes.starts_with("\xFF\xFE")) {
        Bytes.remove_prefix(2);
        return teUtf16LE;
    }
    if (Bytes.starts_with("\xFE\xFF")) {
        Bytes.remove_prefix(2);
        return teUtf16BE;
    }
    // Text written on this platform is UTF-8; ASCII and Windows-1252 text is rarely valid UTF-8.
    return HasHighBytes(Bytes) && IsValidUtf8(Bytes) ? teUtf8 : teAnsi;
}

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

size_t CountLineEnds(std::string_view Bytes)
{
    size_t Count = 0;
    for (size_t Index = 0; Index < Bytes.size(); ++Index) {
        if (Bytes[Index] == '\n')
            ++Count;
        else if (Bytes[Index] == '\r' && (Index + 1 == Bytes.size() || Bytes[Index + 1] != '\n'))
            ++Count;
    }
    return Count;
}

} // namespace

int TStringList::Add(String Text, void* Object)
{
    FItems.push_back(TItem{std::move(Text), Object});
    return Count() - 1;
}

void TStringList::Insert(int Index, String Text, void* Object)
{
    if (Index < 0 || Index > Count())
        throw std::out_of_range("list index out of bounds");
    FItems.insert(FItems.begin() + Index, TItem{std::move(Text), Object});
}

void TStringList::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("list index out of bounds");
    FItems.erase(FItems.begin() + Index);
}

int TStringList::IndexOf(const String& Text) const
{
    for (int Index = 0; Index < Count(); ++Index) {
        if (SameTextIgnoringCase(FItems[Index].Text, Text))
            return Index;
    }
    return -1;
}

String TStringList::Text() const
{
    String Joined;
    for (size_t Index = 0; Index < FItems.size(); ++Index) {
        if (Index > 0)
            Joined += u'\n';
        Joined += FItems[Index].Text;
    }
    return Joined;
}

void TStringList::LoadFromStream(TStream& Stream)
{
    // A memory stream is read in place: decrypted text is never copied more often than needed.
    std::string Copy;
    std::string_view Bytes;
    if (auto* Memory = dynamic_cast<TMemoryStream*>(&Stream)) {
        const int64_t Position = Memory->GetPosition();
        const int64_t Size = Memory->GetSize();
        if (Position < Size)
            Bytes = std::string_view(reinterpret_cast<const char*>(Memory->Memory()) + Position, Size - Position);
        Memory->SetPosition(std::max(Position, Size));
    } else {
        const int64_t Left = Stream.GetSize() - Stream.GetPosition();
        if (Left > 0) {
            Copy.resize(static_cast<size_t>(Left));
            Copy.resize(static_cast<size_t>(Stream.Read(Copy.data(), Left)));
        }
        Bytes = Copy;
    }

    std::vector<TItem> Loaded;
    const TTextEncoding Encoding = DetectEncoding(Bytes);
    Loaded.reserve(CountLineEnds(Bytes) + 1);
    const auto AddLine = [&Loaded](String Text) { Loaded.push_back(TItem{std::move(Text), nullptr}); };
    switch (Encoding) {
    case teAnsi:
        SplitLines(
            Bytes.size(), [&](size_t I) { return Bytes[I]; },
            [&](size_t Begin, size_t End) { AddLine(AnsiToString(Bytes.substr(Begin, End - Begin))); });
        break;
    case teUtf8:
        SplitLines(
            Bytes.size(), [&](size_t I) { return Bytes[I]; },
            [&](size_t Begin, size_t End) { AddLine(Utf8ToString(Bytes.substr(Begin, End - Begin))); });
        break;
    case teUtf16LE:
    case teUtf16BE: {
        const bool Little = Encoding == teUtf16LE;
        const auto UnitAt = [&](size_t I) {
            const auto Low = static_cast<unsigned char>(Bytes[2 * I + (Little ? 0 : 1)]);
            const auto High = static_cast<unsigned char>(Bytes[2 * I + (Little ? 1 : 0)]);
            return static_cast<char16_t>(Low | (High << 8));
        };
        // An odd last byte cannot form a character and is dropped.
        SplitLines(Bytes.size() / 2, UnitAt, [&](size_t Begin, size_t End) {
            String Line(End - Begin, u'\0');
            for (size_t I = Begin; I < End; ++I)
                Line[I - Begin] = UnitAt(I);
            AddLine(std::move(Line));
        });
        break;
    }
    }
    FItems = std::move(Loaded);
}
