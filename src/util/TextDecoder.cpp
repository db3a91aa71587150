#include "util/TextDecoder.h"

#include <algorithm>

#include "platform/memory/SecureWipe.h"
#include "util/AnsiCodePage.h"
#include "util/LineEnds.h"
#include "util/Unicode.h"

namespace {

// Bytes converted at once within a long line, and UTF-16 units likewise: at most three bytes each out.
constexpr std::size_t SliceBytes = 16 * 1024;
constexpr std::size_t UnitBatch = 16 * 1024;
// The buffer goes to the sink once it holds this much; its room is made once, so that it never moves
// and leaves no copy of the text behind.
constexpr std::size_t SpillBytes = 64 * 1024;
constexpr std::size_t BufferRoom = SpillBytes + 3 * SliceBytes + 64;

template <typename TChar> void WipeAll(std::basic_string<TChar>& Text)
{
    Text.resize(Text.capacity());
    WipeSecret(Text);
}

} // namespace

TTextDecoder::TTextDecoder(const TTextDecoding& Decoding, TTextSink& Sink, TForm Form)
    : FSink(Sink), FDecoding(Decoding), FForm(Form), FMarkLeft(Decoding.MarkSize)
{
    FConverted.reserve(BufferRoom);
    if (Wide())
        FUnits.resize(UnitBatch);
}

TTextDecoder::~TTextDecoder()
{
    WipeAll(FCarry);
    WipeAll(FUnits);
    WipeAll(FConverted);
}

void TTextDecoder::Add(std::string_view Piece)
{
    const std::size_t Mark = std::min(FMarkLeft, Piece.size());
    Piece.remove_prefix(Mark);
    FMarkLeft -= Mark;
    if (Wide())
        AddUnits(Piece);
    else
        AddBytes(Piece);
    Drain();
}

void TTextDecoder::Finish()
{
    if (Wide()) {
        FlushUnits(true); // an odd last byte forms no character and is dropped
    } else if (!FCarry.empty()) {
        AppendUtf8Replacing(FConverted, FCarry);
    }
    WipeSecret(FCarry);
    if (FLineOpen)
        EndLine();
    FLineOpen = false;
    Drain();
}

// Bytes in an 8-bit form. Only a CR needs a look (a CR becomes an LF unless an LF follows it, and an LF
// stays in the text), but for well-formed UTF-8 handed on line by line, which is never copied.
void TTextDecoder::AddBytes(std::string_view Bytes)
{
    if (Bytes.empty())
        return;
    FLineOpen = Bytes.back() != '\r' && Bytes.back() != '\n';
    const auto Segment = [this](std::string_view Text, bool LineEnds) {
        if (FDecoding.WellFormed)
            FSink.Put(Text, LineEnds);
        else
            ConvertSegment(Text, LineEnds);
    };
    std::size_t Rest = 0;
    if (FForm == dfLines && FDecoding.WellFormed) {
        Rest = ForEachLine(Bytes, FAfterCr, [&](std::size_t Begin, std::size_t End) {
            Segment(Bytes.substr(Begin, End - Begin), true);
        });
    } else {
        if (FAfterCr && Bytes.front() == '\n')
            Rest = 1;
        FAfterCr = false;
        for (std::size_t Cr; (Cr = Bytes.find('\r', Rest)) != std::string_view::npos;) {
            Segment(Bytes.substr(Rest, Cr - Rest), true);
            Rest = Cr + 1;
            if (Rest == Bytes.size())
                FAfterCr = true;
            else if (Bytes[Rest] == '\n')
                ++Rest;
        }
    }
    if (Rest < Bytes.size())
        Segment(Bytes.substr(Rest), false);
}

// A stretch up to a line end (LineEnds) or the piece's end, to be converted.
void TTextDecoder::ConvertSegment(std::string_view Segment, bool LineEnds)
{
    for (; Segment.size() > SliceBytes; Segment.remove_prefix(SliceBytes))
        ConvertSlice(Segment.substr(0, SliceBytes), false);
    ConvertSlice(Segment, LineEnds);
    if (LineEnds)
        EndLine();
}

// Part of a stretch; LineEnds when it is the stretch's end and a line end follows, which also ends a
// character cut before it.
void TTextDecoder::ConvertSlice(std::string_view Slice, bool LineEnds)
{
    if (FDecoding.Encoding == teAnsi) {
        AppendAnsiAsUtf8(FConverted, Slice);
    } else {
        std::string Joined;
        if (!FCarry.empty()) {
            Joined = FCarry;
            Joined.append(Slice);
            WipeSecret(FCarry);
            Slice = Joined;
        }
        const std::size_t Tail = LineEnds ? 0 : IncompleteUtf8Tail(Slice);
        AppendUtf8Replacing(FConverted, Slice.substr(0, Slice.size() - Tail));
        FCarry.assign(Slice.substr(Slice.size() - Tail));
        WipeAll(Joined);
    }
    Spill();
}

void TTextDecoder::AddUnits(std::string_view Bytes)
{
    const bool Little = FDecoding.Encoding == teUtf16LE;
    const auto UnitOf = [Little](char First, char Second) {
        const auto A = static_cast<uint8_t>(First);
        const auto B = static_cast<uint8_t>(Second);
        return static_cast<char16_t>(Little ? (A | (B << 8)) : ((A << 8) | B));
    };
    std::size_t Index = 0;
    if (!FCarry.empty() && !Bytes.empty()) {
        TakeUnit(UnitOf(FCarry[0], Bytes[0]));
        WipeSecret(FCarry);
        Index = 1;
    }
    for (; Index + 1 < Bytes.size(); Index += 2) {
        const char16_t Unit = UnitOf(Bytes[Index], Bytes[Index + 1]);
        if (Unit == u'\r' || Unit == u'\n' || FAfterCr || FUnitCount == UnitBatch) {
            TakeUnit(Unit);
            continue;
        }
        FUnits[FUnitCount++] = Unit;
        FLineOpen = true;
    }
    if (Index < Bytes.size())
        FCarry.assign(1, Bytes[Index]);
    FlushUnits(false);
}

// A unit where it may end a line, follow a CR or find the batch full.
void TTextDecoder::TakeUnit(char16_t Unit)
{
    const bool WasAfterCr = FAfterCr;
    FAfterCr = false;
    if (Unit == u'\n' && WasAfterCr)
        return;
    if (Unit == u'\r' || Unit == u'\n') {
        FlushUnits(true);
        EndLine();
        FAfterCr = Unit == u'\r';
        FLineOpen = false;
        return;
    }
    if (FUnitCount == UnitBatch)
        FlushUnits(false);
    FUnits[FUnitCount++] = Unit;
    FLineOpen = true;
}

// The units so far as UTF-8. Unless the line or text ended, a high surrogate at the end waits for the
// unit after it.
void TTextDecoder::FlushUnits(bool LineEnds)
{
    std::size_t Count = FUnitCount;
    if (!LineEnds && Count > 0 && IsHighSurrogate(FUnits[Count - 1]))
        --Count;
    if (Count == 0)
        return;
    const std::u16string_view Units(FUnits.data(), Count);
    const std::size_t Old = FConverted.size();
    AppendUtf16AsWtf8(FConverted, Units);
    if (FForm == dfOutput && HasSurrogateForms(std::string_view(FConverted).substr(Old))) {
        FConverted.resize(Old);
        std::string Strict = StringToUtf8(Units);
        FConverted += Strict;
        WipeAll(Strict);
    }
    // A high surrogate held back moves to the front.
    FUnitCount -= Count;
    if (FUnitCount > 0)
        FUnits[0] = FUnits[Count];
    Spill();
}

void TTextDecoder::EndLine()
{
    FConverted += '\n';
    Spill();
}

void TTextDecoder::Spill()
{
    if (FConverted.size() >= SpillBytes)
        Drain();
}

void TTextDecoder::Drain()
{
    if (FConverted.empty())
        return;
    // The buffer is wiped once, when the decoder ends. It holds no CR: a CR was a line end.
    const std::string_view Text = FConverted;
    std::size_t Rest = 0;
    if (FForm == dfLines) {
        bool AfterCr = false;
        Rest = ForEachLine(Text, AfterCr, [&](std::size_t Begin, std::size_t End) {
            FSink.Put(Text.substr(Begin, End - Begin), true);
        });
    }
    if (Rest < Text.size())
        FSink.Put(Text.substr(Rest), false);
    FConverted.clear();
}
