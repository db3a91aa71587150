#include "util/TextShape.h"

#include <algorithm>
#include <cstring>

#include "util/AnsiCodePage.h"
#include "util/Unicode.h"

TTextShape::TEncoding DetectTextEncoding(std::string_view& Bytes, bool& Clean, std::size_t Trusted)
{
    Clean = false;
    if (Bytes.starts_with("\xEF\xBB\xBF")) {
        Bytes.remove_prefix(3);
        Clean = IsValidUtf8(Bytes);
        return TTextShape::tsUtf8;
    }
    if (Bytes.starts_with("\xFF\xFE")) {
        Bytes.remove_prefix(2);
        return TTextShape::tsUtf16LE;
    }
    if (Bytes.starts_with("\xFE\xFF")) {
        Bytes.remove_prefix(2);
        return TTextShape::tsUtf16BE;
    }
    // Text written on this platform is UTF-8; ASCII and Windows-1252 text is rarely valid UTF-8. Pure
    // ASCII reads the same either way.
    Clean = IsValidUtf8(Bytes);
    if (Clean)
        return TTextShape::tsUtf8;
    // A damaged end decides nothing: the intact part is read as the UTF-8 it is, even where it is ASCII,
    // and each malformed byte after it becomes U+FFFD.
    if (Trusted > 0 && Trusted < Bytes.size()) {
        const std::string_view Intact = Bytes.substr(0, Trusted);
        if (IsValidUtf8(Intact.substr(0, Intact.size() - IncompleteUtf8Tail(Intact))))
            return TTextShape::tsUtf8;
        return TTextShape::tsAnsi;
    }
    // A decryption stopped or cut inside a character still shows the rest as the UTF-8 it is; only the
    // cut character becomes U+FFFD. Text before it must show UTF-8 of its own to count.
    const std::string_view Whole = Bytes.substr(0, Bytes.size() - IncompleteUtf8Tail(Bytes));
    if (Whole.size() < Bytes.size() && AsciiPrefixLength(Whole) < Whole.size() && IsValidUtf8(Whole))
        return TTextShape::tsUtf8;
    return TTextShape::tsAnsi;
}

namespace {

// The code unit at Index of a text in Encoding, whose units are one byte or two.
char16_t UnitAt(std::string_view Bytes, std::size_t Index, TTextShape::TEncoding Encoding)
{
    const auto Byte = [&](std::size_t At) { return static_cast<unsigned char>(Bytes[At]); };
    switch (Encoding) {
    case TTextShape::tsUtf16LE:
        return static_cast<char16_t>(Byte(2 * Index) | Byte(2 * Index + 1) << 8);
    case TTextShape::tsUtf16BE:
        return static_cast<char16_t>(Byte(2 * Index) << 8 | Byte(2 * Index + 1));
    default:
        return Byte(Index);
    }
}

void Append(TSecretBytes& Out, const void* Data, std::size_t Size)
{
    const std::size_t At = Out.Size();
    Out.Resize(At + Size);
    std::memcpy(Out.Data() + At, Data, Size);
}

} // namespace

TTextShape ShapeOf(std::string_view Bytes)
{
    TTextShape Shape;
    const std::size_t Whole = Bytes.size();
    bool Clean = false;
    Shape.Encoding = DetectTextEncoding(Bytes, Clean);
    Shape.ByteOrderMark = Bytes.size() != Whole;
    const bool Wide = Shape.Encoding == TTextShape::tsUtf16LE || Shape.Encoding == TTextShape::tsUtf16BE;
    const std::size_t Units = Wide ? Bytes.size() / 2 : Bytes.size();
    for (std::size_t I = 0; I < Units; ++I) {
        const char16_t Unit = UnitAt(Bytes, I, Shape.Encoding);
        if (Unit == u'\n') {
            Shape.LineEnd = TTextShape::leLf;
            break;
        }
        if (Unit == u'\r') {
            Shape.LineEnd =
                I + 1 < Units && UnitAt(Bytes, I + 1, Shape.Encoding) == u'\n' ? TTextShape::leCrLf : TTextShape::leCr;
            break;
        }
    }
    const char16_t Last = Units == 0 ? 0 : UnitAt(Bytes, Units - 1, Shape.Encoding);
    Shape.FinalLineEnd = Last == u'\n' || Last == u'\r';
    return Shape;
}

TTextEncoder::TTextEncoder(const TTextShape& Shape) : FShape(Shape)
{
    if (FShape.Encoding == TTextShape::tsUtf16LE)
        Put("\xFF\xFE", 2);
    else if (FShape.Encoding == TTextShape::tsUtf16BE)
        Put("\xFE\xFF", 2);
    else if (FShape.Encoding == TTextShape::tsUtf8 && FShape.ByteOrderMark)
        Put("\xEF\xBB\xBF", 3);
}

void TTextEncoder::Put(const void* Data, std::size_t Size)
{
    if (Size == 0)
        return;
    // Room grows by doubling, so that a text that comes in many parts is copied a few times only.
    const std::size_t Needed = FBytes.Size() + Size;
    if (Needed > FBytes.Capacity())
        FBytes.Reserve(std::max(FBytes.Capacity() * 2, Needed + 64 * 1024));
    Append(FBytes, Data, Size);
}

void TTextEncoder::PutLine(std::u16string_view Line)
{
    switch (FShape.Encoding) {
    case TTextShape::tsAnsi: {
        TWiped<AnsiString> Narrow(StringToAnsi(String(Line)));
        Put(Narrow.Value().data(), Narrow.Value().size());
        break;
    }
    case TTextShape::tsUtf8: {
        TWiped<std::string> Wide(StringToUtf8(Line));
        Put(Wide.Value().data(), Wide.Value().size());
        break;
    }
    case TTextShape::tsUtf16LE:
    case TTextShape::tsUtf16BE:
        for (const char16_t Unit : Line) {
            const uint8_t Pair[2] = {static_cast<uint8_t>(Unit & 0xFF), static_cast<uint8_t>(Unit >> 8)};
            const uint8_t Swapped[2] = {Pair[1], Pair[0]};
            Put(FShape.Encoding == TTextShape::tsUtf16LE ? Pair : Swapped, 2);
        }
        break;
    }
}

void TTextEncoder::PutLineEnd()
{
    PutLine(FShape.LineEnd == TTextShape::leCrLf ? u"\r\n" : FShape.LineEnd == TTextShape::leCr ? u"\r" : u"\n");
}

bool TTextEncoder::Add(std::u16string_view Part)
{
    if (FShape.Encoding == TTextShape::tsAnsi && !PasswordFitsAnsiCodePage(String(Part)))
        return false;
    FAny = FAny || !Part.empty();
    for (std::size_t Start = 0;;) {
        const std::size_t End = Part.find(u'\n', Start);
        PutLine(Part.substr(Start, End == std::u16string_view::npos ? std::u16string_view::npos : End - Start));
        if (End == std::u16string_view::npos)
            break;
        PutLineEnd();
        Start = End + 1;
    }
    return true;
}

void TTextEncoder::Expect(std::size_t Units)
{
    const bool Wide = FShape.Encoding == TTextShape::tsUtf16LE || FShape.Encoding == TTextShape::tsUtf16BE;
    // Mostly one byte a unit, with room for line ends and the odd longer character.
    FBytes.Reserve(FBytes.Size() + (Wide ? 2 * Units : Units + Units / 8) + 64);
}

TSecretBytes TTextEncoder::Finish()
{
    if (FShape.FinalLineEnd && FAny)
        PutLineEnd();
    return std::move(FBytes);
}

bool EncodeText(std::u16string_view Text, const TTextShape& Shape, TSecretBytes& Out)
{
    TTextEncoder Encoder(Shape);
    if (!Encoder.Add(Text))
        return false;
    Out = Encoder.Finish();
    return true;
}
