/*
 * Reads the encoding, byte-order mark and line-end style off an existing text, and writes UTF-16
 * text back out as bytes in that same form. ShapeOf produces the shape; TTextEncoder is built from
 * one, writes the mark at once, then takes the text through Add with LF as its line end. Finish
 * hands over the buffer and must come last. EncodeText runs these steps for a text that is in one
 * piece.
 */
#include "util/TextShape.h"

#include <algorithm>
#include <cstring>

#include "util/AnsiCodePage.h"
#include "util/ByteOrderMarks.h"
#include "util/Unicode.h"

namespace {

// The code unit at Index of a text in Encoding, whose units are one byte or two.
char16_t UnitAt(std::string_view Bytes, std::size_t Index, TTextEncoding Encoding)
{
    // Without the unsigned cast, a byte such as 0xE9 could widen to 0xFFE9.
    const auto Byte = [&](std::size_t At) { return static_cast<unsigned char>(Bytes[At]); };
    switch (Encoding) {
    case teUtf16LE:
        return static_cast<char16_t>(Byte(2 * Index) | Byte(2 * Index + 1) << 8);
    case teUtf16BE:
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
    const TTextDecoding Decoding = DetectTextEncoding(Bytes);
    Shape.Encoding = Decoding.Encoding;
    Shape.ByteOrderMark = Decoding.MarkSize != 0;
    Bytes.remove_prefix(Decoding.MarkSize);
    const bool Wide = Shape.Encoding == teUtf16LE || Shape.Encoding == teUtf16BE;
    // An odd last byte of UTF-16 is left out, so UnitAt never reads past the end.
    const std::size_t Units = Wide ? Bytes.size() / 2 : Bytes.size();
    // The first line end decides for the whole text: "a\r\nb\nc" gives leCrLf. Bytes will do for
    // UTF-8, since no byte of a longer character equals CR or LF.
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
    // UTF-16 gets its mark whatever ByteOrderMark says, because DetectTextEncoding recognises
    // UTF-16 by the mark alone.
    const std::string_view Mark = FShape.Encoding == teUtf16LE                        ? Utf16LEMark
                                  : FShape.Encoding == teUtf16BE                      ? Utf16BEMark
                                  : FShape.Encoding == teUtf8 && FShape.ByteOrderMark ? Utf8Mark
                                                                                      : std::string_view();
    Put(Mark.data(), Mark.size());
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
    case teAnsi: {
        TWiped<AnsiString> Narrow(StringToAnsi(String(Line)));
        Put(Narrow.Value().data(), Narrow.Value().size());
        break;
    }
    case teUtf8: {
        TWiped<std::string> Wide(StringToUtf8(Line));
        Put(Wide.Value().data(), Wide.Value().size());
        break;
    }
    case teUtf16LE:
    case teUtf16BE:
        for (const char16_t Unit : Line) {
            const uint8_t Pair[2] = {static_cast<uint8_t>(Unit & 0xFF), static_cast<uint8_t>(Unit >> 8)};
            const uint8_t Swapped[2] = {Pair[1], Pair[0]};
            Put(FShape.Encoding == teUtf16LE ? Pair : Swapped, 2);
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
    // Checked before anything of this part is written, so a refused part adds no bytes; parts
    // added earlier stay in the buffer.
    if (FShape.Encoding == teAnsi && !PasswordFitsAnsiCodePage(String(Part)))
        return false;
    FAny = FAny || !Part.empty();
    // With leCrLf, "a\nb" is written as "a", CR LF, "b". An LF at the very end leaves an empty
    // last piece, which writes nothing. For UTF-8 a part must not end between two surrogates, as
    // each piece is converted on its own.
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
    const bool Wide = FShape.Encoding == teUtf16LE || FShape.Encoding == teUtf16BE;
    // Mostly one byte a unit, with room for line ends and the odd longer character.
    FBytes.Reserve(FBytes.Size() + (Wide ? 2 * Units : Units + Units / 8) + 64);
}

TSecretBytes TTextEncoder::Finish()
{
    // The text is expected without its last line end, or it would get two. An empty text gets
    // none.
    if (FShape.FinalLineEnd && FAny)
        PutLineEnd();
    return std::move(FBytes);
}

bool EncodeText(std::u16string_view Text, const TTextShape& Shape, TSecretBytes& Out)
{
    // Out changes only on success.
    TTextEncoder Encoder(Shape);
    if (!Encoder.Add(Text))
        return false;
    Out = Encoder.Finish();
    return true;
}
