#include "cli/TextOutput.h"

#include <algorithm>
#include <string_view>

#include "platform/memory/SecureWipe.h"
#include "util/AnsiCodePage.h"
#include "util/Unicode.h"

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LEMark = "\xFF\xFE";
constexpr std::string_view Utf16BEMark = "\xFE\xFF";

// A segment at least this long goes out as it is instead of through the output buffer.
constexpr size_t DirectBytes = 16 * 1024;
// UTF-16 units converted at once within a long line.
constexpr size_t UnitBatch = 16 * 1024;

std::string_view AsBytes(std::span<const uint8_t> Piece)
{
    return {reinterpret_cast<const char*>(Piece.data()), Piece.size()};
}

bool IsContinuation(char Byte)
{
    const auto Value = static_cast<uint8_t>(Byte);
    return Value >= 0x80 && Value < 0xC0;
}

template <typename TChar> void WipeAll(std::basic_string<TChar>& Text)
{
    Text.resize(Text.capacity());
    WipeSecret(Text);
}

} // namespace

TTextEncodingScan::~TTextEncodingScan()
{
    WipeAll(FHead);
    WipeAll(FCarry);
}

void TTextEncodingScan::Add(std::span<const uint8_t> Piece)
{
    const std::string_view Bytes = AsBytes(Piece);
    if (FHead.size() < Utf8Mark.size())
        FHead.append(Bytes.substr(0, Utf8Mark.size() - FHead.size()));
    if (!FMalformed)
        Check(Bytes);
}

// Each piece is checked as a whole but for the sequence its end cuts, which is completed with the
// first bytes of the next piece and checked on its own.
void TTextEncodingScan::Check(std::string_view Bytes)
{
    if (!FCarry.empty()) {
        size_t Taken = 0;
        while (Taken < Bytes.size() && Taken < 3 && IsContinuation(Bytes[Taken]))
            ++Taken;
        FCarry.append(Bytes.substr(0, Taken));
        Bytes.remove_prefix(Taken);
        if (Bytes.empty() && IncompleteUtf8Tail(FCarry) == FCarry.size())
            return;
        if (!IsValidUtf8(FCarry)) {
            FMalformed = true;
            return;
        }
        FNonAscii = true;
        WipeSecret(FCarry);
    }
    const size_t Tail = IncompleteUtf8Tail(Bytes);
    const std::string_view Whole = Bytes.substr(0, Bytes.size() - Tail);
    if (!IsValidUtf8(Whole)) {
        FMalformed = true;
        return;
    }
    if (!FNonAscii)
        FNonAscii = AsciiPrefixLength(Whole) < Whole.size();
    FCarry.assign(Bytes.substr(Whole.size()));
}

bool TTextEncodingScan::Decided() const
{
    if (FHead.size() < Utf8Mark.size())
        return false;
    const TTextEncoding Marked = Encoding();
    return FMalformed || Marked == teUtf8Bom || Marked == teUtf16LE || Marked == teUtf16BE;
}

TTextEncoding TTextEncodingScan::Encoding() const
{
    const std::string_view Head = FHead;
    if (Head.starts_with(Utf8Mark))
        return teUtf8Bom;
    if (Head.starts_with(Utf16LEMark))
        return teUtf16LE;
    if (Head.starts_with(Utf16BEMark))
        return teUtf16BE;
    if (FMalformed)
        return teAnsi;
    if (FCarry.empty())
        return teUtf8;
    // Only the last character is cut: UTF-8 if the text before it shows UTF-8 of its own.
    return FNonAscii ? teUtf8CutAtEnd : teAnsi;
}

TTextWriter::TTextWriter(std::ostream& Out, TTextEncoding Encoding)
    : FOut(Out), FEncoding(Encoding), FMarkLeft(Encoding == teUtf8Bom                            ? Utf8Mark.size()
                                                : Encoding == teUtf16LE || Encoding == teUtf16BE ? Utf16LEMark.size()
                                                                                                 : 0)
{
}

TTextWriter::~TTextWriter()
{
    WipeAll(FCarry);
    WipeAll(FUnits);
    WipeAll(FConverted);
}

bool TTextWriter::Add(std::span<const uint8_t> Piece)
{
    std::string_view Bytes = AsBytes(Piece);
    const size_t Mark = std::min(FMarkLeft, Bytes.size());
    Bytes.remove_prefix(Mark);
    FMarkLeft -= Mark;
    if (FEncoding == teUtf16LE || FEncoding == teUtf16BE)
        AddUnits(Bytes);
    else
        AddBytes(Bytes);
    Drain();
    return FOut.good();
}

bool TTextWriter::Finish()
{
    if (FEncoding == teUtf16LE || FEncoding == teUtf16BE) {
        FlushUnits(true); // an odd last byte forms no character and is dropped
    } else if (!FCarry.empty()) {
        AppendUtf8Replacing(FConverted, FCarry);
    }
    WipeSecret(FCarry);
    if (FLineOpen)
        FConverted += '\n';
    Drain();
    FOut.flush();
    return FOut.good();
}

// Bytes in an 8-bit form: an LF stays as it is, a CR becomes one unless an LF follows it.
void TTextWriter::AddBytes(std::string_view Bytes)
{
    if (Bytes.empty())
        return;
    FLineOpen = Bytes.back() != '\r' && Bytes.back() != '\n';
    if (FAfterCr && Bytes.front() == '\n')
        Bytes.remove_prefix(1);
    FAfterCr = false;
    while (!Bytes.empty()) {
        const size_t Cr = Bytes.find('\r');
        if (Cr == std::string_view::npos) {
            ConvertSegment(Bytes, false);
            return;
        }
        ConvertSegment(Bytes.substr(0, Cr), true);
        Bytes.remove_prefix(Cr + 1);
        if (Bytes.empty())
            FAfterCr = true;
        else if (Bytes.front() == '\n')
            Bytes.remove_prefix(1);
    }
}

// A stretch without CR; LineEnds when a CR ended it, which also ends a character cut before it.
void TTextWriter::ConvertSegment(std::string_view Segment, bool LineEnds)
{
    switch (FEncoding) {
    case teUtf8:
        if (Segment.size() >= DirectBytes) {
            Drain();
            FOut.write(Segment.data(), static_cast<std::streamsize>(Segment.size()));
        } else {
            FConverted.append(Segment);
        }
        break;
    case teAnsi:
        AppendAnsiAsUtf8(FConverted, Segment);
        break;
    default: {
        std::string Joined;
        if (!FCarry.empty()) {
            Joined = FCarry;
            Joined.append(Segment);
            WipeSecret(FCarry);
            Segment = Joined;
        }
        const size_t Tail = LineEnds ? 0 : IncompleteUtf8Tail(Segment);
        AppendUtf8Replacing(FConverted, Segment.substr(0, Segment.size() - Tail));
        FCarry.assign(Segment.substr(Segment.size() - Tail));
        WipeAll(Joined);
        break;
    }
    }
    if (LineEnds)
        FConverted += '\n';
}

void TTextWriter::AddUnits(std::string_view Bytes)
{
    const bool Little = FEncoding == teUtf16LE;
    const auto Take = [&](char First, char Second) {
        const auto A = static_cast<uint8_t>(First);
        const auto B = static_cast<uint8_t>(Second);
        const auto Unit = static_cast<char16_t>(Little ? (A | (B << 8)) : ((A << 8) | B));
        const bool WasAfterCr = FAfterCr;
        FAfterCr = false;
        if (Unit == u'\n' && WasAfterCr)
            return;
        if (Unit == u'\r' || Unit == u'\n') {
            FlushUnits(true);
            FConverted += '\n';
            FAfterCr = Unit == u'\r';
            FLineOpen = false;
            return;
        }
        FUnits.push_back(Unit);
        FLineOpen = true;
        if (FUnits.size() >= UnitBatch)
            FlushUnits(false);
    };
    size_t Index = 0;
    if (!FCarry.empty() && !Bytes.empty()) {
        Take(FCarry[0], Bytes[0]);
        WipeSecret(FCarry);
        Index = 1;
    }
    for (; Index + 1 < Bytes.size(); Index += 2)
        Take(Bytes[Index], Bytes[Index + 1]);
    if (Index < Bytes.size())
        FCarry.assign(1, Bytes[Index]);
    FlushUnits(false);
}

// The units so far as UTF-8, a lone surrogate as U+FFFD. Unless the line or text ended, a high
// surrogate at the end waits for the unit after it.
void TTextWriter::FlushUnits(bool LineEnds)
{
    size_t Count = FUnits.size();
    if (!LineEnds && Count > 0 && IsHighSurrogate(FUnits[Count - 1]))
        --Count;
    if (Count == 0)
        return;
    const std::u16string_view Units(FUnits.data(), Count);
    const size_t Old = FConverted.size();
    AppendUtf16AsWtf8(FConverted, Units);
    if (HasSurrogateForms(std::string_view(FConverted).substr(Old))) {
        FConverted.resize(Old);
        std::string Strict = StringToUtf8(Units);
        FConverted += Strict;
        WipeAll(Strict);
    }
    FUnits.erase(0, Count);
}

void TTextWriter::Drain()
{
    if (FConverted.empty())
        return;
    // The buffer is wiped once, when the writer ends.
    FOut.write(FConverted.data(), static_cast<std::streamsize>(FConverted.size()));
    FConverted.clear();
}
