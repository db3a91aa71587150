/*
 * Converts a list of strings to and from a tagged binary form: a list marker, then for each string
 * a type byte, a length and the text, then an end marker. Writing appends to the caller's buffer
 * and picks an encoding per string from its content. Reading moves a bounds-checked cursor through
 * the input, decodes each string by its type byte and reports failures as error codes. The
 * caller's list and position change only once the whole list has been read.
 */
#include "formmanager/stream/FormStream.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "util/AnsiCodePage.h"
#include "util/LittleEndian.h"
#include "util/StringList.h"
#include "util/Unicode.h"

namespace {

void WriteBytes(TFormBytes& Out, std::string_view Bytes)
{
    Out.insert(Out.end(), Bytes.begin(), Bytes.end());
}

// A bounds-checked cursor over the input; every read fails instead of running past the end.
class TReader
{
public:
    TReader(std::span<const std::uint8_t> Bytes, std::size_t Pos) : FBytes(Bytes), FPos(Pos) {}

    std::size_t Pos() const { return FPos; }
    // A start position beyond the end counts as nothing left; the plain subtraction would wrap to
    // a huge unsigned value.
    std::size_t Left() const { return FPos <= FBytes.size() ? FBytes.size() - FPos : 0; }

    std::optional<std::uint8_t> Byte()
    {
        if (Left() < 1)
            return std::nullopt;
        return FBytes[FPos++];
    }

    std::optional<std::int32_t> Int32()
    {
        if (Left() < 4)
            return std::nullopt;
        const std::uint32_t Value = LoadLittleEndian<uint32_t>(FBytes.data() + FPos);
        FPos += 4;
        return static_cast<std::int32_t>(Value);
    }

    // The result is a view into the input, not a copy, so it is valid only as long as the input
    // bytes are.
    std::optional<std::span<const std::uint8_t>> Take(std::size_t Count)
    {
        if (Left() < Count)
            return std::nullopt;
        auto Part = FBytes.subspan(FPos, Count);
        FPos += Count;
        return Part;
    }

private:
    std::span<const std::uint8_t> FBytes;
    std::size_t FPos;
};

std::string_view AsChars(std::span<const std::uint8_t> Bytes)
{
    return {reinterpret_cast<const char*>(Bytes.data()), Bytes.size()};
}

TFormStreamError ReadString(TReader& Reader, std::uint8_t Type, String& Line)
{
    std::int64_t Length = 0;
    if (Type == vaString) {
        const auto Count = Reader.Byte();
        if (!Count)
            return TFormStreamError::feTruncated;
        Length = *Count;
    } else if (Type == vaLString || Type == vaWString || Type == vaUTF8String) {
        const auto Count = Reader.Int32();
        if (!Count)
            return TFormStreamError::feTruncated;
        Length = *Count;
    } else {
        return TFormStreamError::feBadValueType;
    }
    // A four-byte count is read as signed, so FF FF FF FF arrives as -1 and ends here.
    if (Length < 0)
        return TFormStreamError::feBadLength;

    // A wide string counts UTF-16 units, the other types bytes: a wide count of 3 takes 6 bytes.
    // Doubling in 64 bits cannot overflow, and the comparison with what is left comes before the
    // narrowing to size_t.
    const std::uint64_t ByteCount = Type == vaWString ? 2 * static_cast<std::uint64_t>(Length) : Length;
    if (ByteCount > Reader.Left())
        return TFormStreamError::feTruncated;
    const auto Bytes = Reader.Take(static_cast<std::size_t>(ByteCount));
    if (!Bytes)
        return TFormStreamError::feTruncated;

    switch (Type) {
    case vaWString:
        Line = LoadUtf16LittleEndian(Bytes->data(), Bytes->size() / 2);
        break;
    case vaUTF8String:
        Line = Utf8ToString(AsChars(*Bytes));
        break;
    default:
        Line = AnsiToString(AsChars(*Bytes));
        break;
    }
    return TFormStreamError::feNone;
}

} // namespace

void WriteStringValue(TFormBytes& Out, const String& Line)
{
    const std::string Utf8 = StringToUtf8(Line);
    // UTF-8 is used only when strictly shorter than UTF-16. An empty line gives 0 >= 0 and is
    // therefore written as a wide string with count 0.
    if (Utf8.size() >= 2 * Line.size()) {
        Out.push_back(vaWString);
        AppendLittleEndian(Out, static_cast<std::uint32_t>(Line.size()));
        AppendUtf16LittleEndian(Out, Line);
    } else if (std::any_of(Utf8.begin(), Utf8.end(), [](char C) { return static_cast<unsigned char>(C) >= 128; })) {
        // Four letters, one of them an e-acute, make 5 UTF-8 bytes, less than 2 * 4, so they are
        // stored here with count 5.
        Out.push_back(vaUTF8String);
        AppendLittleEndian(Out, static_cast<std::uint32_t>(Utf8.size()));
        WriteBytes(Out, Utf8);
    } else if (Utf8.size() > 255) {
        Out.push_back(vaLString);
        AppendLittleEndian(Out, static_cast<std::uint32_t>(Utf8.size()));
        WriteBytes(Out, Utf8);
    } else {
        Out.push_back(vaString);
        // The count fits one byte because longer text took the branch above.
        Out.push_back(static_cast<std::uint8_t>(Utf8.size()));
        WriteBytes(Out, Utf8);
    }
}

void WriteStringListValue(TFormBytes& Out, const TStringList& Lines)
{
    Out.push_back(vaList);
    for (int I = 0; I < Lines.Count(); ++I)
        WriteStringValue(Out, Lines[I]);
    Out.push_back(vaNull);
}

TFormStreamError ReadStringListValue(std::span<const std::uint8_t> Bytes, std::size_t& Pos, TStringList& Lines)
{
    TReader Reader(Bytes, Pos);
    const auto Start = Reader.Byte();
    if (!Start || *Start != vaList)
        return TFormStreamError::feNoListStart;

    TStringList Read;
    for (;;) {
        const auto Type = Reader.Byte();
        if (!Type)
            return TFormStreamError::feTruncated;
        // Tested only where a type byte is due, so an equal byte inside a string's text cannot end
        // the list.
        if (*Type == vaNull)
            break;
        String Line;
        if (const auto Error = ReadString(Reader, *Type, Line); Error != TFormStreamError::feNone)
            return Error;
        Read.Add(std::move(Line));
    }

    Lines = std::move(Read);
    Pos = Reader.Pos();
    return TFormStreamError::feNone;
}
